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
#include <vector>

namespace orv::ui {

namespace {
constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch

// The font and colour tables, filled while the body is written.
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
        return out + "}\n";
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
    std::vector<QString> fonts_;
    std::vector<QRgb> colours_;
};

std::string twips(double pixels) {
    return std::to_string(std::lround(pixels * kTwipsPerPixel));
}

bool numbered(QTextListFormat::Style style) {
    return style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle &&
           style != QTextListFormat::ListSquare;
}

const char *numberWord(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListLowerAlpha:
        return "\\pnlcltr";
    case QTextListFormat::ListUpperAlpha:
        return "\\pnucltr";
    case QTextListFormat::ListLowerRoman:
        return "\\pnlcrm";
    case QTextListFormat::ListUpperRoman:
        return "\\pnucrm";
    default:
        return "\\pndec";
    }
}

// The marker text of a list item as a reader without list support shows it.
std::string itemText(const QTextList &list, const QTextBlock &block) {
    if (!numbered(list.format().style()))
        return "{\\pntext\\f1\\'B7\\tab}";
    std::string out = "{\\pntext\\f0 ";
    Tables::appendText(out, list.itemText(block));
    return out + "\\tab}";
}

std::string paragraphStart(const QTextBlock &block, const QTextDocument &doc) {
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
        out += itemText(*list, block);
        if (numbered(lf.style()))
            out += "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart" +
                   std::to_string(list->itemNumber(block) + 1) + numberWord(lf.style()) + "{\\pntxta" +
                   (lf.numberSuffix().isEmpty() ? "." : lf.numberSuffix().toStdString()) + "}}";
        else
            out += "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}";
    }
    if (first != 0)
        out += "\\fi" + twips(first);
    if (left > 0)
        out += "\\li" + twips(left);
    return out + " ";
}

// Whether the block goes on the list of the block before it, with the same paragraph format: it is
// then written without a new \pard, so that readers keep the items in one list.
bool continuesList(const QTextBlock &block) {
    const QTextBlock before = block.previous();
    return block.textList() && before.isValid() && before.textList() == block.textList() &&
           before.blockFormat().alignment() == block.blockFormat().alignment();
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
        if (continuesList(block))
            body += itemText(*block.textList(), block);
        else
            body += paragraphStart(block, doc);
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
// of one level's width.
QString editorHtml(const std::string &html) {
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
} // namespace

QColor openRtf(QTextDocument &doc, const std::string &rtf) {
    const std::string colour = outgoing::rtfPageColour(rtf);
    doc.setHtml(editorHtml(outgoing::rtfToHtml(rtf, {}, "", colour)));
    linesToParagraphs(doc);
    return colour.empty() ? QColor() : QColor(QString::fromStdString(colour));
}

} // namespace orv::ui
