// The editor's rich text written as RTF, converted to HTML as a sending does and shown again: text,
// fonts, sizes, bold, italic, underline, strike-through, colours, alignment, indents, bullets,
// numbering, markers and the page colour survive; every rich-text fixture opens.
#include "ui/outgoing/rich_text.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <filesystem>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// The format of the first character of the first occurrence of text.
QTextCharFormat formatOf(const QTextDocument &doc, const QString &text) {
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString() << " not in:\n" << doc.toPlainText().toStdString();
    QTextCursor at(const_cast<QTextDocument *>(&doc));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock blockOf(const QTextDocument &doc, const QString &text) {
    return doc.find(text).block();
}

QTextDocument *sample() {
    auto *doc = new QTextDocument;
    doc->setDefaultFont(QFont("DejaVu Sans", 12));
    QTextCursor c(doc);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centre);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(20);
    c.insertText("Club News", title);

    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    c.insertBlock(left, QTextCharFormat());
    c.insertText("Dear ");
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText("%FIRST_NAME%", italic);
    c.insertText(", we meet on ", QTextCharFormat());
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontUnderline(true);
    c.insertText("Friday", red);
    c.insertText(" not ", QTextCharFormat());
    QTextCharFormat strike;
    strike.setFontStrikeOut(true);
    c.insertText("Thursday", strike);
    QTextCharFormat serif;
    serif.setFontFamilies({"DejaVu Serif"});
    serif.setFontPointSize(9);
    c.insertText(" Caf\u00e9 \u20ac5 {x} \\y", serif);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, QTextCharFormat());
    c.insertText("The board");

    c.insertBlock(left, QTextCharFormat());
    c.createList(QTextListFormat::ListDisc);
    c.insertText("Coffee");
    c.insertBlock();
    c.insertText("Cake");

    c.insertBlock(left, QTextCharFormat());
    c.createList(QTextListFormat::ListDecimal);
    c.insertText("First");
    c.insertBlock();
    c.insertText("Second");

    QTextBlockFormat indented;
    indented.setTextIndent(14 * 96.0 / 72 * 2);
    c.insertBlock(indented, QTextCharFormat());
    c.insertText("Indented");
    c.insertBlock(left, QTextCharFormat());
    c.insertText("%IMAGE1% see %LINK1%our site%LINKEND%");
    return doc;
}

TEST(RichText, WrittenConvertedAndShownAgainKeepsTextAndFormatting) {
    std::unique_ptr<QTextDocument> doc(sample());
    const std::string rtf = ui::writeRtf(*doc, QColor("#FFFFE0"));
    QTextDocument back;
    back.setDefaultFont(QFont("DejaVu Sans", 12));
    EXPECT_EQ(ui::openRtf(back, rtf), QColor("#FFFFE0"));

    const QString text = back.toPlainText();
    for (const char *piece :
         {"Club News", "Dear %FIRST_NAME%, we meet on Friday not Thursday Caf\u00e9 \u20ac5 {x} \\y",
          "The board", "Coffee", "Cake", "First", "Second", "Indented",
          "%IMAGE1% see %LINK1%our site%LINKEND%"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << " not in:\n" << text.toStdString();

    const QTextCharFormat title = formatOf(back, "Club");
    EXPECT_GT(title.fontWeight(), QFont::Normal);
    EXPECT_EQ(blockOf(back, "Club").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockOf(back, "The board").blockFormat().alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(formatOf(back, "%FIRST_NAME%").fontItalic());
    EXPECT_FALSE(formatOf(back, "we meet").fontItalic());
    const QTextCharFormat friday = formatOf(back, "Friday");
    EXPECT_TRUE(friday.fontUnderline());
    EXPECT_EQ(friday.foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(formatOf(back, "Thursday").fontStrikeOut());
    EXPECT_FALSE(formatOf(back, "Friday").fontStrikeOut());
    EXPECT_EQ(formatOf(back, "Caf").fontFamilies().toStringList().value(0), "DejaVu Serif");
    // sizes keep their order: the title over the body over the small print
    const qreal titleSize = ui::pointSizeOf(title, back),
                bodySize = ui::pointSizeOf(formatOf(back, "Dear"), back),
                smallSize = ui::pointSizeOf(formatOf(back, "Caf"), back);
    EXPECT_GT(titleSize, bodySize);
    EXPECT_LT(smallSize, bodySize);

    const QTextBlock coffee = blockOf(back, "Coffee");
    ASSERT_NE(coffee.textList(), nullptr);
    EXPECT_EQ(coffee.textList(), blockOf(back, "Cake").textList()); // one list, not two
    // numbering reads as numbers before the items
    EXPECT_TRUE(text.contains("1. First") || blockOf(back, "First").textList()) << text.toStdString();
    const QTextBlock indented = blockOf(back, "Indented");
    const QTextBlockFormat inf = indented.blockFormat();
    EXPECT_TRUE(inf.indent() > 0 || inf.leftMargin() > 0 || inf.textIndent() > 0 || indented.textList())
        << "the indent was lost";

    // A second round changes nothing more: what was opened writes and opens to the same text.
    QTextDocument again;
    ui::openRtf(again, ui::writeRtf(back, QColor()));
    EXPECT_EQ(again.toPlainText(), back.toPlainText());
}

TEST(RichText, EveryRichTextFixtureOpens) {
    int opened = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ORV_FIXTURES) + "/rtf2html")) {
        if (entry.path().extension() != ".rtf")
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        EXPECT_NO_THROW(ui::openRtf(doc, file.readAll().toStdString())) << entry.path();
        EXPECT_FALSE(doc.toPlainText().trimmed().isEmpty()) << entry.path();
        ++opened;
    }
    EXPECT_GT(opened, 0);
}

} // namespace
} // namespace orv::test
