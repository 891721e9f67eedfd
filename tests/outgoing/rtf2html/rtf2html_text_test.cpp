// Character formats, sizes, colours, fonts, entities and special characters of the converter.
#include "rtf2html_test_util.h"

#include <gtest/gtest.h>

using namespace orv::test;

namespace {
struct Case {
    const char *rtf;
    const char *body;
};

const std::string tab8 = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
} // namespace

TEST(Rtf2HtmlText, FormatsSizesAndEntities) {
    const Case cases[] = {
        {"Hello {\\b world}", "Hello <B>world</B>"},
        {"\\fs72 a\\fs24 b\\fs16 c", "<FONT SIZE=+4>a</FONT><FONT SIZE=+0>b</FONT><FONT SIZE=-2>c</FONT>"},
        {"\\fs18 a\\fs26 b\\fs40 c\\fs56 d\\fs17 e",
         "<FONT SIZE=-1>a</FONT><FONT SIZE=+1>b</FONT><FONT SIZE=+2>c</FONT><FONT SIZE=+3>d</FONT>"
         "<FONT|SIZE=-2>e</FONT>"}, // past 100 characters the line is cut at a blank inside a tag
        {"a<b&c>d", "a&lt;b&amp;c&gt;d"},
        {"\\caps x\\'e4\\'f6\\'fc\\caps0 y\\'e4\\'df\\'b7", "X&Auml;&Ouml;&Uuml;y&auml;&szlig;&middot;"},
        {"\\'e9\\'93", "\xC3\xA9\xE2\x80\x9C"}, // western code page characters as UTF-8
        {"\\'3c\\'00x", "&lt;x"},
        {"\\b\\i\\ul\\sub\\strike x", "<B><I><U><SUB><S>x</S></SUB></U></I></B>"},
        {"\\up6 s\\nosupersub n\\dn4 d", "<SUP>s</SUP>n<SUB>d</SUB>"},
        {"\\b x\\plain y", "<B>x</B>y"},
        {"\\uldb u\\ulnone n\\strikedl s\\strikedl0 t", "<U>u</U>n<S>s</S>t"},
        {"a\\v hidden\\v0 b", "ab"},
        {"\\tab x\\emdash\\endash\\lquote\\rdblquote\\~\\_\\emspace\\enspace",
         "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x---'\"&nbsp;-&nbsp;&nbsp;&nbsp;"},
        {"a\\\\b\\{c\\}", "a\\b{c}"},
        {"\\unknownword7 x\\-y", "xy"},
        {"a\\line b\\page c", "a<BR>|b<BR>|<HR><BR>|c"},
        // a bold run switched off and on again keeps its pairs without the clean-up option
        {"\\b a\\b0 \\b b", "<B>a</B><B>b</B>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(c.rtf), c.body) << c.rtf;
}

// For a reader that takes sizes back: each size exactly, half points and a size the steps would
// not tell apart (10 and 11 points) included; out-of-range sizes are held to what writers offer.
TEST(Rtf2HtmlText, SizesInPoints) {
    orv::outgoing::Rtf2HtmlOptions points;
    points.pointSizes = true;
    const Case cases[] = {
        {"\\fs21 a\\fs20 b\\fs22 c",
         "<FONT STYLE=\"font-size:10.5pt\">a</FONT><FONT "
         "STYLE=\"font-size:10pt\">b</FONT><FONT|STYLE=\"font-size:11pt\">c</FONT>"},
        {"\\fs0 a\\fs99999 b",
         "<FONT STYLE=\"font-size:0.5pt\">a</FONT><FONT STYLE=\"font-size:1638pt\">b</FONT>"},
        {"{\\fs72 a}b", "<FONT STYLE=\"font-size:36pt\">a</FONT>b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(c.rtf, points), c.body) << c.rtf;
}

TEST(Rtf2HtmlText, ParagraphAlignmentRepeatsUntilPard) {
    EXPECT_EQ(convertBody("\\qc one\\par two\\par\\pard three\\par"),
              "<CENTER>one</CENTER><BR>|<CENTER>two</CENTER><BR>|three<BR>");
    EXPECT_EQ(convertBody("\\qr r\\par"), "<DIV ALIGN=right>r</DIV><BR>");
}

TEST(Rtf2HtmlText, ColourTableWithAutomaticEntry) {
    EXPECT_EQ(convertBody("{\\colortbl ;\\red255\\green0\\blue0;}\\cf1 red\\cf0 plain"),
              "<FONT COLOR=\"#FF0000\">red</FONT>plain");
    // the automatic entry written without a space counts no more than with one (as Word and TextEdit
    // write it); a number past the end takes the last entry
    EXPECT_EQ(
        convertBody("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green128\\blue10;}\\cf1 a\\cf9 b\\cf2 c"),
        "<FONT COLOR=\"#000000\">a</FONT><FONT COLOR=\"#00800A\">bc</FONT>");
    // missing values count as 0, values past 255 stay a colour
    EXPECT_EQ(convertBody("{\\colortbl \\green300;}\\cf1 a"), "<FONT COLOR=\"#00FF00\">a</FONT>");
    EXPECT_EQ(convertBody("\\cf1 no table"), "no table");
}

TEST(Rtf2HtmlText, FontTable) {
    const std::string table = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern{\\*\\falt Courier}"
                              "Courier New;}}";
    // a font missing from the table gets no empty face tag
    EXPECT_EQ(convertBody(table + "\\f1 x\\f7 y"), "<FONT FACE=\"Courier New\">x</FONT>y");
    orv::outgoing::Rtf2HtmlOptions noFonts;
    noFonts.noFonts = true;
    EXPECT_EQ(convertBody(table + "\\f1 x\\f7 y", noFonts), "xy");
    // face before size, both closed as "</FONT>"
    EXPECT_EQ(convertBody(table + "\\f0\\b\\fs20 z"),
              "<B><FONT FACE=\"Arial\"><FONT SIZE=-1>z</FONT></FONT></B>");
}

TEST(Rtf2HtmlText, PicturesAndSkippedDestinations) {
    EXPECT_EQ(convertBody("a{\\pict\\wmetafile8\\picw10 0123456789abcdef}b"), "a<P>|[*** picture ***]<P>|b");
    EXPECT_EQ(convertBody("{\\info{\\title T}{\\author A}}{\\header h}{\\*\\generator Gen;}x"), "x");
    // binary data in a skipped group is stepped over by its length, braces and all
    EXPECT_EQ(convertBody("{\\*\\blob\\bin4 }{{x}y"), "y");
}

// The clean-up works on the lines as they are cut (at "<BR>" here); the last piece of the buffer is
// written as it is.
TEST(Rtf2HtmlText, OptimizeRemovesEmptyAndRedundantPairs) {
    EXPECT_EQ(convertBody("\\b a\\b0 \\b b\\b0\\par", optimized()), "<B>ab</B><BR>");
    EXPECT_EQ(convertBody("\\b a\\b0 \\b b", optimized()), "<B>a</B><B>b</B>");
    const std::string colours = "{\\colortbl ;\\red255\\green0\\blue0;}\\cf1\\v x\\par";
    EXPECT_EQ(convertBody(colours), "<FONT COLOR=\"#FF0000\"></FONT><BR>");
    EXPECT_EQ(convertBody(colours, optimized()), "<BR>");
    EXPECT_EQ(convertBody("\\fs36\\v x\\par", optimized()), "<BR>");
    EXPECT_EQ(convertBody("\\qc\\v x\\par", optimized()), "<BR>");

    const std::string fonts = "{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 a\\fs20 b\\par";
    EXPECT_EQ(convertBody(fonts, optimized()),
              "<FONT FACE=\"Arial\"><FONT SIZE=+0>a</FONT><FONT SIZE=-1>b</FONT></FONT><BR>");
    auto definite = optimized();
    definite.onlyDefiniteOpt = true;
    EXPECT_EQ(convertBody(fonts, definite), "<FONT FACE=\"Arial\"><FONT SIZE=+0>a</FONT></FONT><FONT "
                                            "FACE=\"Arial\"><FONT SIZE=-1>b</FONT></FONT><BR>");
}

// A number that cannot be read (a sign without digits, too many digits) counts as 0, as 1 for the
// numbering start and as 300 for a style.
TEST(Rtf2HtmlText, NumbersThatCannotBeRead) {
    const Case cases[] = {
        {"{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\f1\\f- a\\fs- b\\fs99999999999 c",
         "<FONT FACE=\"Arial\">a</FONT><FONT FACE=\"Arial\"><FONT SIZE=-2>bc</FONT></FONT>"},
        {"{\\colortbl;\\red255\\green0\\blue0;}\\cf2 a\\cf- b", "<FONT COLOR=\"#FF0000\">a</FONT>b"},
        {"\\pard\\li- a\\par", "a<BR>"},
        {"{\\stylesheet{\\s-\\b strong;}}\\s- x", "<B>x</B>"},
        {"\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart-{\\pntxta .}}a\\par b\\par",
         "<OL><LI>a</LI><LI>b</LI></OL>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(c.rtf), c.body) << c.rtf;
}
