// The editor's rich text: its document written as RTF (what the mail log keeps and the converter
// turns into the HTML body), and stored RTF opened again for editing or viewing through the
// converter's HTML.
#pragma once

#include <QColor>
#include <QTextFormat>
#include <string>

class QTextCharFormat;
class QTextDocument;

namespace orv::ui {

// The number a numbered list starts from, on its QTextListFormat (absent: 1). The editor draws
// its numbers from 1 whatever it says; the RTF written and the mail count from it.
inline constexpr int kListStartProperty = QTextFormat::UserProperty + 1;

// The document as RTF: fonts, sizes, bold, italic, underline, strike-through, text colours,
// alignment, indents, bullets and numbering, and pageColour (when valid) as the page background.
// Markers such as %IMAGE1% are text like any other.
std::string writeRtf(const QTextDocument &doc, const QColor &pageColour = QColor());

// The size in points a character of the document is drawn in (its own size, else the document's,
// scaled by an HTML size step).
qreal pointSizeOf(const QTextCharFormat &format, const QTextDocument &doc);

// Stored RTF into the document through the converter's HTML; returns the page colour the RTF names
// (invalid when none). Throws std::exception when the converter fails.
QColor openRtf(QTextDocument &doc, const std::string &rtf);

} // namespace orv::ui
