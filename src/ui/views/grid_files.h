// A grid saved as a worksheet (.xlsx) or a web page: the visible columns in their shown order, with
// their captions and widths, and every row of the model in its current order (`SaveGridToFile`).
#pragma once

#include "core/operator.h"

#include <QString>
#include <functional>

class QTableView;

namespace orv::ui {

// Asks for the file when fileName is empty (Cancel ends), asks before overwriting, writes; false
// when nothing was written (a failure is told as "An error was encountered saving your file.").
// written: the file written, for the caller's "done" message.
bool SaveGridToFile(bool worksheet, const QTableView &grid, core::Operator &op, QString fileName = QString(),
                    QString *written = nullptr);

// "Are you sure you want to overwrite the file, NAME?" when the file exists; whether to go on.
bool CheckOverwriteFile(core::Operator &op, const QString &fileName);

// Told of each row written (its number, the total); false stops the writing (a cancelled export).
using RowWritten = std::function<bool(int row, int rows)>;

// The writers themselves; false on failure or when stopped.
bool writeGridWorksheet(const QTableView &grid, const QString &fileName, const RowWritten &written = {});
bool writeGridWebPage(const QTableView &grid, const QString &fileName, const RowWritten &written = {});

} // namespace orv::ui
