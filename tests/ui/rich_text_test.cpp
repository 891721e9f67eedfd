// The editor's rich text written as RTF, converted to HTML as a sending does and shown again: text,
// fonts, exact sizes, bold, italic, underline, strike-through, colours, alignment, indents, lists
// (bullets, numbers, levels, starts), markers and the page colour survive; every rich-text fixture opens.
#include "ui/outgoing/rich_text.h"

#include "outgoing/rtf2html/rtf2html.h"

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
    // find selects the match; a cursor's charFormat is that of the character before it, so one
    // past selectionStart gives the match's first character.
    const QTextCursor found = doc.find(text);
    // A miss returns a null cursor; the failure prints the whole text to show what was opened
    // instead.
    EXPECT_FALSE(found.isNull()) << text.toStdString() << " not in:\n" << doc.toPlainText().toStdString();
    // QTextCursor needs a non-const document; this cursor only reads.
    QTextCursor at(const_cast<QTextDocument *>(&doc));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock blockOf(const QTextDocument &doc, const QString &text) {
    // Case-sensitive, unlike find's default, so a word is not matched in a block with other
    // capitals; a miss gives an invalid block.
    return doc.find(text, 0, QTextDocument::FindCaseSensitively).block();
}

// The caller owns the returned document; the test holds it in a unique_ptr.
QTextDocument *sample() {
    auto *doc = new QTextDocument;
    // A 12-point default gives unformatted text a known size to compare the title and the small
    // print with.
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
    // The new paragraph gets an empty character format so it does not inherit the bold 20-point
    // title.
    c.insertBlock(left, QTextCharFormat());
    c.insertText("Dear ");
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText("%FIRST_NAME%", italic);
    // An empty format ends the italic run, so the text after the placeholder is plain again.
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
    // Braces and the backslash are RTF's special characters and the accented letter and euro sign
    // are not ASCII, so this run checks escaping.
    c.insertText(" Caf\u00e9 \u20ac5 {x} \\y", serif);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, QTextCharFormat());
    c.insertText("The board");

    c.insertBlock(left, QTextCharFormat());
    // createList turns the current block into the first item; the plain insertBlock after it adds
    // the second item to the same list.
    c.createList(QTextListFormat::ListDisc);
    c.insertText("Coffee");
    c.insertBlock();
    c.insertText("Cake");

    // A fresh left-aligned block before createList starts a separate numbered list instead of
    // continuing the bullets.
    c.insertBlock(left, QTextCharFormat());
    c.createList(QTextListFormat::ListDecimal);
    c.insertText("First");
    c.insertBlock();
    c.insertText("Second");

    QTextBlockFormat indented;
    // Twice 14 points in pixels at 96 per inch, about 37.3, as a first-line indent.
    indented.setTextIndent(14 * 96.0 / 72 * 2);
    c.insertBlock(indented, QTextCharFormat());
    c.insertText("Indented");
    c.insertBlock(left, QTextCharFormat());
    // The placeholders are plain text and must come back literally, not as images or links.
    c.insertText("%IMAGE1% see %LINK1%our site%LINKEND%");
    return doc;
}

TEST(RichText, WrittenConvertedAndShownAgainKeepsTextAndFormatting) {
    std::unique_ptr<QTextDocument> doc(sample());
    // The page colour goes in with the RTF and openRtf must hand the same colour back.
    const std::string rtf = ui::writeRtf(*doc, QColor("#FFFFE0"));
    QTextDocument back;
    back.setDefaultFont(QFont("DejaVu Sans", 12));
    EXPECT_EQ(ui::openRtf(back, rtf), QColor("#FFFFE0"));

    const QString text = back.toPlainText();
    // Each piece is looked for on its own, so the way paragraph breaks come back does not matter
    // here.
    for (const char *piece :
         {"Club News", "Dear %FIRST_NAME%, we meet on Friday not Thursday Caf\u00e9 \u20ac5 {x} \\y",
          "The board", "Coffee", "Cake", "First", "Second", "Indented",
          "%IMAGE1% see %LINK1%our site%LINKEND%"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << " not in:\n" << text.toStdString();

    const QTextCharFormat title = formatOf(back, "Club");
    EXPECT_GT(title.fontWeight(), QFont::Normal);
    // Only the horizontal bits are compared, since the alignment may also carry vertical flags.
    EXPECT_EQ(blockOf(back, "Club").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockOf(back, "The board").blockFormat().alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(formatOf(back, "%FIRST_NAME%").fontItalic());
    // The italic must end with the placeholder, not run on into the following text.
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
    // Only the order of sizes is checked here; exact sizes are the round-trip test's concern.
    EXPECT_GT(titleSize, bodySize);
    EXPECT_LT(smallSize, bodySize);

    const QTextBlock coffee = blockOf(back, "Coffee");
    ASSERT_NE(coffee.textList(), nullptr);
    // Both items must belong to the same QTextList; a writer that made one list per item would
    // fail here.
    EXPECT_EQ(coffee.textList(), blockOf(back, "Cake").textList()); // one list, not two
    ASSERT_NE(blockOf(back, "First").textList(), nullptr);
    EXPECT_EQ(blockOf(back, "First").textList()->format().style(), QTextListFormat::ListDecimal);
    const QTextBlock indented = blockOf(back, "Indented");
    const QTextBlockFormat inf = indented.blockFormat();
    // The indent may come back as a block indent, a margin, a first-line indent or a list, so any
    // one of them passes.
    EXPECT_TRUE(inf.indent() > 0 || inf.leftMargin() > 0 || inf.textIndent() > 0 || indented.textList())
        << "the indent was lost";

    // A second round changes nothing more: what was opened writes and opens to the same text.
    QTextDocument again;
    // An invalid colour writes no page colour; the second round must not change the text further.
    ui::openRtf(again, ui::writeRtf(back, QColor()));
    EXPECT_EQ(again.toPlainText(), back.toPlainText());
}

// A document of a few blocks for the round-trip cases: each paragraph its text, list and format.
struct Para {
    // undefined style: no list; indent: the list's level
    Para(QString text, QTextListFormat::Style style = QTextListFormat::ListStyleUndefined, int indent = 1,
         int start = 1, qreal points = 12, bool bold = false, QColor colour = {},
         Qt::Alignment align = Qt::AlignLeft, bool newList = false)
        : text(std::move(text)), style(style), indent(indent), start(start), points(points), bold(bold),
          colour(colour), align(align), newList(newList) {}
    QString text;
    QTextListFormat::Style style;
    // indent is the list's level and also its slot in build's table of open lists; start numbers
    // the first item.
    int indent, start;
    qreal points;
    bool bold;
    // An invalid colour leaves the foreground unset rather than writing black.
    QColor colour;
    Qt::Alignment align;
    bool newList; // a list of its own even when the one before has the same look
};

// Builds the paragraphs: consecutive items of the same style and level share their list, and an
// outer item after inner ones goes back to the outer list.
void build(QTextDocument &doc, const std::vector<Para> &paras) {
    doc.setDefaultFont(QFont("DejaVu Sans", 12));
    QTextCursor c(&doc);
    // The open list at each level, indexed directly by level; the cases use levels 1 to 3.
    std::vector<QTextList *> byLevel(10, nullptr);
    for (size_t i = 0; i < paras.size(); ++i) {
        const Para &p = paras[i];
        QTextBlockFormat bf;
        bf.setAlignment(p.align);
        // The first paragraph reuses the document's existing empty block; later ones insert a new
        // block.
        if (i == 0)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        if (p.style != QTextListFormat::ListStyleUndefined) {
            // A reference, so a newly created list is stored back into its level's slot.
            QTextList *&list = byLevel[p.indent];
            // The open list at this level is reused when its style matches and newList is not set;
            // in the nested case, Outer again rejoins the level-1 list still held in its slot.
            if (list && list->format().style() == p.style && !p.newList) {
                list->add(c.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(p.style);
                lf.setIndent(p.indent);
                // The start is stored only when it differs from 1, matching how describe falls
                // back to 1.
                if (p.start != 1)
                    lf.setProperty(ui::kListStartProperty, p.start);
                list = c.createList(lf);
            }
            // Deeper levels are cleared so a later inner item starts a new list instead of
            // rejoining one closed by an outer item.
            std::fill(byLevel.begin() + p.indent + 1, byLevel.end(), nullptr);
        } else {
            // A plain paragraph closes every list, so the roman item after x starts a new list.
            std::fill(byLevel.begin(), byLevel.end(), nullptr);
        }
        QTextCharFormat cf;
        cf.setFontPointSize(p.points);
        if (p.bold)
            cf.setFontWeight(QFont::Bold);
        if (p.colour.isValid())
            cf.setForeground(p.colour);
        c.insertText(p.text, cf);
    }
}

// What a paragraph shows: its text, list (style, level, start, the number it shows) and format.
std::string describe(const QTextDocument &doc) {
    std::string out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += b.text().toStdString();
        if (const QTextList *l = b.textList()) {
            const QTextListFormat f = l->format();
            // itemNumber counts from 0, so the shown number adds the start: the second item of a
            // list starting at 3 shows 1 plus 3, that is 4.
            out += " [list " + std::to_string(f.style()) + " level " + std::to_string(f.indent()) + " item " +
                   std::to_string(l->itemNumber(b) + (f.hasProperty(ui::kListStartProperty)
                                                          ? f.intProperty(ui::kListStartProperty)
                                                          : 1)) +
                   "]";
        }
        // One brace group per fragment, so a change of size, weight or colour inside a paragraph
        // shows in the text.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // pointSizeOf gives the size the text shows, so one unset in the format and one set to
            // the default can describe alike.
            out += " {" + QString::number(ui::pointSizeOf(f, doc)).toStdString() + "pt";
            if (f.fontWeight() > QFont::Normal)
                out += " bold";
            // A colour is written only when a foreground brush was set, keeping unset and black
            // apart.
            if (f.foreground().style() != Qt::NoBrush)
                out += " " + f.foreground().color().name().toStdString();
            out += "}";
        }
        // Only centring is recorded; left is the default in every case.
        if (b.blockFormat().alignment() & Qt::AlignHCenter)
            out += " centred";
        out += "\n";
    }
    return out;
}

// Each document written as RTF, converted and opened again shows the same paragraphs, lists
// (one list, not one per item; their levels and starts) and exact sizes; a second round too.
TEST(RichText, RoundTripKeepsListsAndSizes) {
    using S = QTextListFormat;
    const struct {
        const char *name;
        std::vector<Para> paras;
    } cases[] = {
        {"bullets", {{"Coffee", S::ListDisc}, {"Cake", S::ListDisc}, {"after"}}},
        {"numbers", {{"First", S::ListDecimal}, {"Second", S::ListDecimal}, {"Third", S::ListDecimal}}},
        {"letters and roman",
         {{"a", S::ListLowerAlpha}, {"b", S::ListLowerAlpha}, {"x"}, {"i", S::ListUpperRoman}}},
        {"nested levels",
         {{"Outer", S::ListDisc},
          {"Inner one", S::ListDecimal, 2},
          {"Inner two", S::ListDecimal, 2},
          {"Deepest", S::ListDisc, 3},
          {"Outer again", S::ListDisc}}},
        {"a list starting at 3", {{"Third", S::ListDecimal, 1, 3}, {"Fourth", S::ListDecimal, 1, 3}, {"x"}}},
        {"two lists in a row",
         {{"one", S::ListDecimal},
          {"two", S::ListDecimal},
          {"again", S::ListDecimal, 1, 1, 12, false, {}, Qt::AlignLeft, true}}},
        {"sizes",
         {{"eight", {}, 1, 1, 8},
          {"nine", {}, 1, 1, 9},
          {"ten", {}, 1, 1, 10},
          {"eleven", {}, 1, 1, 11},
          {"twelve", {}, 1, 1, 12},
          {"fourteen", {}, 1, 1, 14},
          {"eighteen", {}, 1, 1, 18},
          {"twenty-four", {}, 1, 1, 24},
          {"thirty-six", {}, 1, 1, 36},
          {"ten and a half", {}, 1, 1, 10.5}}},
        {"mixed with bold, colour and alignment",
         {{"Title", {}, 1, 1, 24, true, QColor(0, 0, 255), Qt::AlignHCenter},
          {"Red item", S::ListDecimal, 1, 1, 14, true, QColor(255, 0, 0)},
          {"Centred item", S::ListDecimal, 1, 1, 9, false, {}, Qt::AlignHCenter},
          {"%IMAGE1% and %LINK1%site%LINKEND%", S::ListDisc, 2, 1, 11}}},
    };
    // Each case is built, described, written, opened, then written and opened again; both opened
    // documents must describe as the built one.
    for (const auto &c : cases) {
        QTextDocument doc;
        build(doc, c.paras);
        // The expectation comes from describing the built document, so build and describe share
        // one view of lists and sizes.
        const std::string want = describe(doc), rtf = ui::writeRtf(doc);
        QTextDocument back;
        // The same default font as build uses, so sizes taken from the default resolve alike.
        back.setDefaultFont(QFont("DejaVu Sans", 12));
        ui::openRtf(back, rtf);
        // The RTF is printed on failure, to show which part the writer got wrong.
        EXPECT_EQ(describe(back), want) << c.name << "\n" << rtf;
        QTextDocument again;
        again.setDefaultFont(QFont("DejaVu Sans", 12));
        ui::openRtf(again, ui::writeRtf(back));
        EXPECT_EQ(describe(again), want) << c.name << " (second round)";
    }
}

// The mail's HTML of a list starting at 3 says so; its sizes stay HTML's steps for mail readers.
TEST(RichText, MailHtmlOfListsAndSizes) {
    QTextDocument doc;
    build(doc, {{"Third", QTextListFormat::ListDecimal, 1, 3, 14},
                {"Fourth", QTextListFormat::ListDecimal, 1, 3}});
    // The same path a sending takes: the editor's RTF converted to HTML with empty options.
    const std::string rtf = ui::writeRtf(doc), html = outgoing::rtfToHtml(rtf, {});
    EXPECT_NE(rtf.find("{\\listtext\\f0 3.\\tab}"), std::string::npos) << rtf; // for readers without lists
    EXPECT_NE(html.find("<OL START=3><LI>"), std::string::npos) << html;
    // 14 points over a 12-point body must come out as one step up in HTML's relative font sizes.
    EXPECT_NE(html.find("<FONT SIZE=+1>Third"), std::string::npos) << html;
}

TEST(RichText, EveryRichTextFixtureOpens) {
    int opened = 0;
    // ORV_FIXTURES is a path given to the build; only files ending in .rtf are tried.
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ORV_FIXTURES) + "/rtf2html")) {
        if (entry.path().extension() != ".rtf")
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument doc;
        EXPECT_NO_THROW(ui::openRtf(doc, file.readAll().toStdString())) << entry.path();
        // A fixture that opens without throwing but gives no text counts as a failure.
        EXPECT_FALSE(doc.toPlainText().trimmed().isEmpty()) << entry.path();
        ++opened;
    }
    // At least one fixture must be opened, so an empty folder cannot pass without checking
    // anything.
    EXPECT_GT(opened, 0);
}

} // namespace
} // namespace orv::test
