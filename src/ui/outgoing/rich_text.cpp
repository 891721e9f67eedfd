// QTextDocument to RTF for the mail log and the converter; stored RTF back through its HTML.
#include "ui/outgoing/rich_text.h"

#include "outgoing/message_editing.h"
#include "outgoing/rtf2html/rtf2html.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orv::ui {

namespace {
constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

std::string twips(double pixels) {
    return std::to_string(std::lround(pixels * kTwipsPerPixel));
}

bool numbered(QTextListFormat::Style style) {
    return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
           style != QTextListFormat::ListSquare;
}

// The \levelnfc code of a list's number type (23: a bullet).
int numberCode(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 23;
    }
}

long long startOf(const QTextListFormat &format) {
    return format.hasProperty(kListStartProperty) ? std::max(0, format.intProperty(kListStartProperty)) : 1;
}

QString numberSuffix(const QTextListFormat &format) {
    return format.numberSuffix().isEmpty() ? QStringLiteral(".") : format.numberSuffix();
}

std::string byteCode(int n) {
    static const char hex[] = "0123456789abcdef";
    return std::string("\\'") + hex[(n >> 4) & 15] + hex[n & 15];
}

// The font, colour and list tables, filled while the body is written.
class Tables {
public:
    explicit Tables(const QString &defaultFont) : fonts_{defaultFont, "Symbol"} {}
    int font(const QString &family) {
        for (int i = 0; i < static_cast<int>(fonts_.size()); ++i)
            if (fonts_[i] == family)
                return i;
        fonts_.push_back(family);
        return static_cast<int>(fonts_.size()) - 1;
    }
    int colour(const QColor &c) {
        for (int i = 0; i < static_cast<int>(colours_.size()); ++i)
            if (colours_[i] == c.rgb())
                return i + 1;
        colours_.push_back(c.rgb());
        return static_cast<int>(colours_.size());
    }
    // The number of a list in the list table (from 1).
    int list(const QTextList *l) {
        for (int i = 0; i < static_cast<int>(lists_.size()); ++i)
            if (lists_[i] == l)
                return i + 1;
        lists_.push_back(l);
        return static_cast<int>(lists_.size());
    }
    std::string header() const {
        std::string out = "{\\fonttbl";
        for (int i = 0; i < static_cast<int>(fonts_.size()); ++i) {
            out += "{\\f" + std::to_string(i) + (i == 1 ? "\\fnil\\fcharset2 " : "\\fnil ");
            appendText(out, fonts_[i]);
            out += ";}";
        }
        out += "}\n{\\colortbl ;";
        for (QRgb c : colours_)
            out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) + "\\blue" +
                   std::to_string(qBlue(c)) + ";";
        out += "}\n";
        if (!lists_.empty())
            out += listTables();
        return out;
    }

    // Text with RTF's special characters escaped and everything beyond ASCII as \u escapes.
    static void appendText(std::string &out, const QString &text) {
        for (QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (c == QChar::LineSeparator || c == '\n') {
                out += "\\line ";
            } else if (c == QChar::Nbsp) {
                out += "\\~";
            } else if (c == QChar::ObjectReplacementCharacter || c == '\r' || c < 0x20) {
                // objects and control characters have no place in the body
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
            }
        }
    }

private:
    // Each list with nine levels of its own kind; paragraphs name it by \ls and their level by \ilvl.
    std::string listTables() const;

    std::vector<QString> fonts_;
    std::vector<QRgb> colours_;
    std::vector<const QTextList *> lists_;
};

std::string Tables::listTables() const {
    std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
    for (int i = 0; i < static_cast<int>(lists_.size()); ++i) {
        const QTextListFormat f = lists_[i]->format();
        const std::string id = std::to_string(i + 1), nfc = std::to_string(numberCode(f.style()));
        table += "{\\list\\listtemplateid" + id;
        for (int level = 0; level < 9; ++level) {
            table += "{\\listlevel\\levelnfc" + nfc + "\\levelnfcn" + nfc +
                     "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + std::to_string(startOf(f));
            if (numbered(f.style())) {
                // the number of this level between the list's prefix and suffix
                std::string prefix, suffix;
                appendText(prefix, f.numberPrefix());
                appendText(suffix, numberSuffix(f));
                const int before = static_cast<int>(f.numberPrefix().size());
                table += "{\\leveltext" + byteCode(before + 1 + static_cast<int>(numberSuffix(f).size())) +
                         prefix + byteCode(level) + suffix + ";}{\\levelnumbers" + byteCode(before + 1) +
                         ";}";
            } else {
                table += "{\\leveltext\\'01\\'B7;}{\\levelnumbers;}\\f1";
            }
            table += "\\fi-360\\li" + std::to_string(720 * (level + 1)) + "}";
        }
        table += "{\\listname ;}\\listid" + id + "}";
        overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return table + "}\n" + overrides + "}\n";
}

QString roman(long long n) {
    static const struct {
        int value;
        const char *text;
    } digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto &d : digits)
        for (; n >= d.value; n -= d.value)
            out += QLatin1String(d.text);
    return out;
}

QString letters(long long n) { // 1 a, 26 z, 27 aa
    QString out;
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar('a' + static_cast<int>((n - 1) % 26)));
    return out;
}

// The number of an item as its list shows it, from the list's start.
QString itemNumber(const QTextList &list, const QTextBlock &block) {
    const QTextListFormat f = list.format();
    const long long n = startOf(f) + list.itemNumber(block);
    QString number;
    switch (f.style()) {
    case QTextListFormat::ListLowerAlpha:
        number = letters(n);
        break;
    case QTextListFormat::ListUpperAlpha:
        number = letters(n).toUpper();
        break;
    case QTextListFormat::ListLowerRoman:
        number = n > 0 && n < 5000 ? roman(n) : QString::number(n);
        break;
    case QTextListFormat::ListUpperRoman:
        number = n > 0 && n < 5000 ? roman(n).toUpper() : QString::number(n);
        break;
    default:
        number = QString::number(n);
    }
    return f.numberPrefix() + number + numberSuffix(f);
}

// The marker text of a list item for readers without lists.
std::string itemText(const QTextList &list, const QTextBlock &block) {
    if (!numbered(list.format().style()))
        return "{\\listtext\\f1\\'B7\\tab}";
    std::string out = "{\\listtext\\f0 ";
    Tables::appendText(out, itemNumber(list, block));
    return out + "\\tab}";
}

std::string paragraphStart(const QTextBlock &block, const QTextDocument &doc, Tables &tables) {
    const QTextBlockFormat f = block.blockFormat();
    std::string out = "\\pard";
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        out += "\\qc";
    else if (align & (Qt::AlignRight | Qt::AlignTrailing) && !(align & Qt::AlignLeft))
        out += "\\qr";
    else if (align & Qt::AlignJustify)
        out += "\\qj";
    double left = f.leftMargin() + f.indent() * doc.indentWidth();
    double first = f.textIndent();
    if (const QTextList *list = block.textList()) {
        const QTextListFormat lf = list->format();
        left += lf.indent() * doc.indentWidth();
        first = -24; // the marker hangs before the text
        out += itemText(*list, block) + "\\ls" + std::to_string(tables.list(list)) + "\\ilvl" +
               std::to_string(std::clamp(lf.indent() - 1, 0, 8));
    }
    if (first != 0)
        out += "\\fi" + twips(first);
    if (left > 0)
        out += "\\li" + twips(left);
    return out + " ";
}

std::string fragment(const QTextFragment &piece, const QTextDocument &doc, Tables &tables) {
    const QTextCharFormat f = piece.charFormat();
    std::string out = "{";
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = doc.defaultFont().family();
    out += "\\f" + std::to_string(tables.font(family));
    out += "\\fs" + std::to_string(std::lround(pointSizeOf(f, doc) * 2));
    if (f.fontWeight() > QFont::Normal)
        out += "\\b";
    if (f.fontItalic())
        out += "\\i";
    if (f.fontUnderline())
        out += "\\ul";
    if (f.fontStrikeOut())
        out += "\\strike";
    if (f.foreground().style() != Qt::NoBrush)
        out += "\\cf" + std::to_string(tables.colour(f.foreground().color()));
    out += ' ';
    Tables::appendText(out, piece.text());
    return out + "}";
}
} // namespace

qreal pointSizeOf(const QTextCharFormat &format, const QTextDocument &doc) {
    qreal size = format.fontPointSize();
    if (size <= 0)
        size = doc.defaultFont().pointSizeF();
    if (size <= 0)
        size = 12;
    if (format.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // the steps of HTML's font sizes, as Qt draws them
        static const qreal scale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
        const int step = std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6);
        size *= scale[step];
    }
    return size;
}

std::string writeRtf(const QTextDocument &doc, const QColor &pageColour) {
    Tables tables(doc.defaultFont().family());
    std::string body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        body += paragraphStart(block, doc, tables);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                body += fragment(it.fragment(), doc, tables);
        if (block.next().isValid())
            body += "\\par\n";
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1" + tables.header();
    if (pageColour.isValid())
        out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv " +
               std::to_string(pageColour.red() + 256 * pageColour.green() + 65536 * pageColour.blue()) +
               "}}}}}\n";
    return out + "\\viewkind4" + body + "\n}\n";
}

namespace {
constexpr double kIndentLevelPixels = 19; // the converter's list level of 285 twips

// The converter's HTML as the editor reads it: a paragraph ends with <BR> (the line break of the
// source after it is no text), and an indent is a list without items, read here as a quoted block
// of one level's width. starts gets the start of each numbered list with items, in order.
QString editorHtml(const std::string &html, std::vector<int> &starts) {
    std::string out;
    std::vector<bool> indents; // for each open <UL>: whether it is an indent
    const std::string quote = "<BLOCKQUOTE STYLE=\"margin-left:" + std::to_string(int(kIndentLevelPixels)) +
                              "px; margin-top:0px; margin-bottom:0px\">";
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, 8, "\n</BODY>") == 0) {
            out += "</BODY></HTML>"; // nothing after the body, not even a line end
            break;
        } else if (html.compare(i, 5, "<BR>\n") == 0) {
            out += "<BR>";
            i += 5;
        } else if (html.compare(i, 4, "<UL>") == 0) {
            std::size_t next = html.find_first_not_of(" \r\n", i + 4);
            const bool indent = next == std::string::npos || html.compare(next, 3, "<LI") != 0;
            indents.push_back(indent);
            out += indent ? quote : "<UL>";
            i += 4;
        } else if (html.compare(i, 3, "<OL") == 0 && (html[i + 3] == '>' || html[i + 3] == ' ')) {
            const std::size_t end = html.find('>', i);
            const std::size_t next = html.find_first_not_of(" \r\n", end + 1);
            if (end != std::string::npos && next != std::string::npos && html.compare(next, 3, "<LI") == 0) {
                const std::size_t at = html.find(" START=", i);
                starts.push_back(at < end ? std::atoi(html.c_str() + at + 7) : 1);
            }
            out += html[i++];
        } else if (html.compare(i, 5, "</UL>") == 0) {
            const bool indent = !indents.empty() && indents.back();
            if (!indents.empty())
                indents.pop_back();
            out += indent ? "</BLOCKQUOTE>" : "</UL>";
            i += 5;
        } else {
            out += html[i++];
        }
    }
    return QString::fromStdString(out);
}

// Each line of the converter a paragraph of its own: the break that ended a paragraph before a new
// block is dropped, the others become paragraph ends, so that alignment and indent stay per paragraph.
void linesToParagraphs(QTextDocument &doc) {
    const QChar br = QChar::LineSeparator;
    QTextCursor c(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        auto dropAt = [&](int offset) {
            c.setPosition(b.position() + offset);
            c.deleteChar();
        };
        // a break alone before a list ended the paragraph before it, but the list's item does not
        // take the block it opens: the block is left over
        if (b.previous().isValid() && b.text() == QString(br) && !b.textList() && b.next().isValid() &&
            b.next().textList()) {
            const QTextBlock before = b.previous();
            c.setPosition(before.position() + before.length() - 1);
            c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            b = before;
            continue;
        }
        if (b.previous().isValid() && b.text().startsWith(br))
            dropAt(0);
        if (b.text().endsWith(br))
            dropAt(b.text().size() - 1);
        for (int at; (at = b.text().indexOf(br)) >= 0;) {
            c.setPosition(b.position() + at);
            c.deleteChar();
            c.insertBlock(b.blockFormat(), c.charFormat());
            b = c.block();
        }
    }
}

// The starts of the numbered lists, which the editor's HTML reader does not keep, set on the lists
// in the order they begin.
void setListStarts(QTextDocument &doc, const std::vector<int> &starts) {
    std::vector<QTextList *> seen;
    std::size_t next = 0;
    for (QTextBlock b = doc.begin(); b.isValid() && next < starts.size(); b = b.next()) {
        QTextList *list = b.textList();
        if (!list || !numbered(list->format().style()) ||
            std::find(seen.begin(), seen.end(), list) != seen.end())
            continue;
        seen.push_back(list);
        if (const int start = starts[next++]; start != 1) {
            QTextListFormat f = list->format();
            f.setProperty(kListStartProperty, start);
            list->setFormat(f);
        }
    }
}
} // namespace

QColor openRtf(QTextDocument &doc, const std::string &rtf) {
    const std::string colour = outgoing::rtfPageColour(rtf);
    outgoing::Rtf2HtmlOptions options;
    options.pointSizes = true; // the sizes come back as they were written
    std::vector<int> starts;
    doc.setHtml(editorHtml(outgoing::rtfToHtml(rtf, options, "", colour), starts));
    linesToParagraphs(doc);
    setListStarts(doc, starts);
    return colour.empty() ? QColor() : QColor(QString::fromStdString(colour));
}

} // namespace orv::ui
