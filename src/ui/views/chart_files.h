// A chart saved as a picture: a bitmap (.bmp), a PNG (.png) or an SVG drawing (.svg) in place of the
// metafile formats; a name without an extension becomes a bitmap.
#pragma once

#include "core/operator.h"

#include <QString>

class QWidget;

namespace orv::ui {

// The name as saved: ".bmp" added when the name has no extension.
QString chartFileName(const QString &fileName);
// Asks before overwriting, then writes the chart by the extension in any letter case; any other
// extension is told "The format that you specified is not supported.". False when nothing was written.
bool saveChartToFile(QWidget &chart, core::Operator &op, const QString &fileName);

} // namespace orv::ui
