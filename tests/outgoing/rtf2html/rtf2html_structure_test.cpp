// Paragraph structure of the converter: lists, indents, bookmarks, styles with
// their contents links, and tables.
#include "rtf2html_test_util.h"

#include <gtest/gtest.h>

using namespace orv::test;

namespace {
const std::string bullet = "{\\pntext\\f1\\'B7\\tab}";
const std::string bulletStart =
    bullet + "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720 ";
const std::string row(const std::string &a, const std::string &b) {
    return "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl " + a + "\\cell " + b + "\\cell\\row ";
}
} // namespace

TEST(Rtf2HtmlStructure, BulletListItemsAndItsEnd) {
    EXPECT_EQ(convertBody("\\pard" + bulletStart + "one\\par " + bullet + "two\\par\\pard after\\par"),
              "<UL><LI type=disc>one</LI><LI type=disc>two</LI></UL>after<BR>");
    // an item beginning with a coded character gets its bullet before that character
    EXPECT_EQ(convertBody("\\pard" + bulletStart + "one\\par " + bullet + "\\'c4pfel\\par\\pard"),
              "<UL><LI type=disc>one</LI><LI type=disc>&Auml;pfel</LI></UL>");
    // a list still open at the end is closed
    EXPECT_EQ(convertBody("\\pard" + bulletStart + "one"), "<UL><LI type=disc>one</LI></UL>");
}

TEST(Rtf2HtmlStructure, LeftIndentOpensListLevels) {
    EXPECT_EQ(convertBody("\\pard\\li720 in\\par\\li2000 same\\par\\pard out\\par"),
              "<UL><UL><UL>in<BR>|same<BR>|</UL></UL></UL>out<BR>");
    // one level per 285 twips, rounded
    EXPECT_EQ(convertBody("\\pard\\fi300\\li300 x\\par"), "<UL><UL>x<BR>|</UL></UL>");
    // never deeper than 21 levels
    std::string deep = convertBody("\\pard\\li999999 x");
    size_t levels = 0;
    for (size_t at = deep.find("<UL>"); at != std::string::npos; at = deep.find("<UL>", at + 1))
        ++levels;
    EXPECT_EQ(levels, 21u);
}

// A list table as Word writes it: list 1 bullets on level 0 and numbers on level 1, list 2 lower
// letters from 3 on level 0 (its id before its levels), overridden as \ls3 to start at 7.
const std::string listTable =
    "{\\*\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc23\\levelnfcn23\\levelstartat1"
    "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}{\\listlevel\\levelnfc0\\levelstartat1"
    "{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}{\\listname ;}\\listid1}"
    "{\\list\\listid2\\listsimple{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext\\'02\\'00);}{"
    "\\levelnumbers\\'01;}"
    "}"
    "}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid2\\listoverridecount1"
    "{\\lfolevel\\listoverridestartat\\levelstartat7}\\ls3}}";

std::string item(const std::string &list, const std::string &marker, const std::string &text) {
    return "{\\listtext\\pard\\plain " + marker + "\\tab}\\pard\\plain\\fi-360\\li720" + list + " " + text +
           "\\par ";
}

// Lists in both forms writers use become HTML lists: their items, levels, number types and starts;
// the marker texts for readers without lists are dropped.
TEST(Rtf2HtmlStructure, ListsOfBothForms) {
    const std::string pn = "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}";
    const struct {
        std::string rtf, body;
    } cases[] = {
        // numbered paragraphs of the older form; an item beginning with a coded character or a tab
        {"\\pard" + pn + "a\\par\\'d6l\\par\\tab t\\par\\pard x\\par",
         "<OL><LI>a</LI><LI>&Ouml;l</LI><LI>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;t</LI></"
         "OL>x<BR>"},
        // its start and number type; the texts around the number have no HTML form
        {"\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxtb (}{\\pntxta )}}c\\par d\\par",
         "<OL TYPE=I START=3><LI>c</LI><LI>d</LI></OL>"},
        // outline levels and continuation paragraphs are no items
        {"\\pard{\\*\\pn\\pnlvl2\\pndec}a\\par\\pard{\\*\\pn\\pnlvlcont}b\\par", "a<BR>|b<BR>"},
        // Word's form: each item its own \pard, one list all the same
        {listTable + item("\\ls1", "\\'b7", "one") + item("\\ls1", "\\'b7", "two") + "\\pard after\\par",
         "<UL><LI type=disc>one</LI><LI type=disc>two</LI></UL>after<BR>"},
        // a nested level inside an item, numbered, and back out
        {listTable + item("\\ls1", "\\'b7", "one") + item("\\ls1\\ilvl1", "1.", "sub") +
             item("\\ls1\\ilvl1", "2.", "sub2") + item("\\ls1", "\\'b7", "two"),
         "<UL><LI type=disc>one</LI><OL><LI>sub</LI><LI>sub2</LI></OL><LI type=disc>two</LI></UL>"},
        // a list's own start, and an override's
        {listTable + item("\\ls2", "c)", "c") + item("\\ls2", "d)", "d") + "\\pard x\\par" +
             item("\\ls3", "g)", "g"),
         "<OL TYPE=a START=3><LI>c</LI><LI>d</LI></OL>x<BR>|<OL TYPE=a START=7><LI>g</LI></OL>"},
        // a list interrupted by a paragraph goes on counting; an empty item is an item
        {listTable + item("\\ls1\\ilvl1", "1.", "a") + "\\pard x\\par" + item("\\ls1\\ilvl1", "2.", "") +
             item("\\ls1\\ilvl1", "3.", "c"),
         "<UL><OL><LI>a</LI></OL></UL>x<BR>|<UL><OL START=2><LI></LI><LI>c</LI></OL></UL>"},
        // a list inside the levels of an indent closes before them
        {"\\pard\\li720 in\\par{\\*\\pn\\pnlvlbody\\pndec}item\\par\\pard out\\par",
         "<UL><UL><UL>in<BR>|<OL><LI>item</LI></OL></UL></UL></UL>out<BR>"},
        // a list the table does not name is a bullet list; \ilvl before \ls counts as well
        {item("\\ilvl1\\ls9", "1.", "x"), "<UL><UL><LI type=disc>x</LI></UL></UL>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(c.rtf), c.body) << c.rtf;
}

TEST(Rtf2HtmlStructure, BookmarkWritesOneParagraphMark) {
    EXPECT_EQ(convertBody("{\\*\\bkmkstart a}x{\\*\\bkmkend a}y\\par{\\*\\bkmkstart b}z\\par"),
              "<P>|xy<BR>|<P>|z<BR>");
}

TEST(Rtf2HtmlStructure, StylesMergeTheirBase) {
    const std::string sheet = "{\\stylesheet{\\widctlpar\\fs20\\snext0 Normal;}"
                              "{\\s1\\sb240\\keepn\\widctlpar\\b\\sbasedon0 \\snext0 Strong;}"
                              "{\\s2\\i\\sbasedon3 \\snext0 Late;}{\\s3\\ul\\sbasedon0 \\snext3 Under;}}";
    EXPECT_EQ(convertBody(sheet + "\\pard\\s1 a\\par\\pard\\plain\\s2 b\\par"),
              "<B><FONT SIZE=-1>a</FONT></B><BR>|<I>b</I><BR>");
}

TEST(Rtf2HtmlStructure, ContentsEntriesLinkToHeadings) {
    const std::string sheet = "{\\stylesheet{\\fs20 Normal;}{\\s1\\b\\fs28\\sbasedon0 \\snext0 heading 1;}"
                              "{\\s2\\li200\\sbasedon0 \\snext0 toc 1;}}";
    const std::string doc = sheet + "\\pard\\plain\\s2 Intro\\tab 1\\par Usage\\par"
                                    "\\pard\\plain\\s1 Intro\\par\\pard\\plain\\s1 Usage\\par";
    std::string body = convertBody(doc);
    EXPECT_NE(body.find("<A HREF=\"#1-1\">Intro</A>"), std::string::npos) << body;
    EXPECT_NE(body.find("<A HREF=\"#1-2\">Usage</A>"), std::string::npos) << body;
    EXPECT_NE(body.find("<A NAME=\"1-1\">I</A>ntro"), std::string::npos) << body;
    EXPECT_NE(body.find("<A NAME=\"1-2\">U</A>sage"), std::string::npos) << body;
    // without a heading style of that level the contents style links nothing
    EXPECT_EQ(convertBody("{\\stylesheet{\\s2 toc 1;}}\\pard\\s2 Intro\\par").find("<A "), std::string::npos);
}

TEST(Rtf2HtmlStructure, TableWithTwoRowsEndsAtTheSecondPard) {
    EXPECT_EQ(
        convertBody("\\pard before\\par " + row("a", "{\\b b}") + row("c", "d") +
                    "\\pard\\plain after\\par\\pard more\\par"),
        "before<BR>|<BR>|<TABLE BORDER=2><TR><TD>a</TD><TD><B>b</B></TD></TR><TR><TD>c</TD><TD>d</TD></TR>"
        "</TABLE><BR>|after<BR>|more<BR>");
}

// The input after a table's last row is read once inside the table before the table is known to
// end; read again, it must start from the state it found there.
TEST(Rtf2HtmlStructure, TextAfterATableIsConvertedOnce) {
    const std::string table = row("a", "b"),
                      written = "<BR>|<TABLE BORDER=2><TR><TD>a</TD><TD>b</TD></TR></TABLE><BR>|";
    const struct {
        std::string after, body;
    } cases[] = {
        {"\\pard x\\b\\par\\pard y\\par", "x<BR>|<B>y</B><BR>"},
        {"\\pard\\li720 x\\par\\pard y\\par", "<UL><UL><UL>x<BR>|</UL></UL></UL>y<BR>"},
        {"\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}x\\par y\\par\\pard",
         "<OL><LI>x</LI><LI>y</LI></OL>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(table + c.after), written + c.body) << c.after;
    // a heading after the table keeps the anchor its contents entry links to
    const std::string sheet = "{\\stylesheet{\\s1 heading 1;}{\\s2 toc 1;}}";
    std::string body = convertBody(sheet + "\\pard\\s2 H\\par" + table + "\\pard\\s1 H\\par\\pard");
    EXPECT_NE(body.find("<A HREF=\"#1-1\">H</A>"), std::string::npos) << body;
    EXPECT_NE(body.find("<A NAME=\"1-1\">H</A>"), std::string::npos) << body;
}

TEST(Rtf2HtmlStructure, TableClosedWhenItsGroupEnds) {
    // the usual end of an editor's document: one pard after the last row, then the closing brace
    std::string body = convertBody(row("a", "b") + "\\pard\\par tail\\par");
    EXPECT_EQ(body, "<BR>|<TABLE BORDER=2><TR><TD>a</TD><TD>b</TD></TR></TABLE><BR>|<BR>|tail<BR>");
    EXPECT_NE(convertBody(row("a", "b")).find("</TABLE>"), std::string::npos);
}

TEST(Rtf2HtmlStructure, CellParagraphsAndListsBeforeTheTable) {
    EXPECT_EQ(convertBody("\\pard" + bulletStart + "item" + row("x\\par y", "z")),
              "<UL><LI type=disc>item</LI></UL><BR>|<TABLE "
              "BORDER=2><TR><TD>x<BR>|y</TD><TD>z</TD></TR></TABLE><BR>");
    // a list inside a cell ends with the cell
    EXPECT_EQ(convertBody(row("{\\*\\pn\\pnlvlblt}x\\par y", "\\pard\\intbl z")),
              "<BR>|<TABLE BORDER=2><TR><TD><UL><LI type=disc>x</LI><LI "
              "type=disc>y</LI></UL></TD><TD>z</TD></TR></TABLE><BR>");
}

TEST(Rtf2HtmlStructure, DeepGroupsInsideATable) {
    // formats of the first 20 levels inside a table are restored; deeper levels are only counted
    std::string doc = "\\trowd\\cellx1000\\pard\\intbl " + std::string(25, '{') + "\\b x}y" +
                      std::string(24, '}') + "z\\cell\\row\\pard\\pard";
    EXPECT_EQ(convertBody(doc), "<BR>|<TABLE BORDER=2><TR><TD><B>xy</B>z</TD></TR></TABLE><BR>");
}

TEST(Rtf2HtmlStructure, ListMarkerGroupIsHeldOnlyAsAGroup) {
    // held: written after the levels of the indent that follows it
    EXPECT_EQ(convertBody("a\\par{\\listtext 1.\\tab}\\pard\\li720 b\\par\\pard"),
              "a<BR>|<UL><UL><UL>1.&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<BR>|</UL></UL></UL>");
    // the word outside a group of its own holds nothing back
    EXPECT_EQ(convertBody("a\\listtext b\\pard\\li720 c\\par d"), "ab<UL><UL><UL>c<BR>|d</UL></UL></UL>");
    // a marker cut off by the end of the input is still written
    EXPECT_EQ(convertBody("a\\par{\\listtext 1."), "a<BR>|1.");
}

TEST(Rtf2HtmlStructure, IndentAsItStandsAtTheFirstText) {
    // written, reset and written again before the text (LibreOffice): the last values count
    EXPECT_EQ(convertBody("\\pard\\li0\\fi-283\\li709\\fi-283 x\\par\\pard y\\par"), "<UL>x<BR>|</UL>y<BR>");
    // an indented paragraph without text opens no level
    EXPECT_EQ(convertBody("\\pard\\li720\\par\\pard y\\par"), "<BR>|y<BR>");
}

TEST(Rtf2HtmlStructure, CellClosesTheAlignmentItOpened) {
    EXPECT_EQ(
        convertBody("\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\qc a\\cell b\\cell\\row\\pard\\pard c\\par"),
        "<BR>|<TABLE BORDER=2><TR><TD><CENTER>a</CENTER></TD><TD>b</TD></TR></TABLE><BR>|c<BR>");
}
