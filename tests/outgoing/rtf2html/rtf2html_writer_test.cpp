// The converter's writer: where lines are cut, what the clean-up removes, and automatic links.
#include "outgoing/rtf2html/html_writer.h"
#include "rtf2html_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace orv::test;
using orv::outgoing::rtf::AutoLink;
using orv::outgoing::rtf::HtmlWriter;

TEST(Rtf2HtmlWriter, AutoLinkOnlyHttpAddressesUpToSpaceCommaOrTag) {
    struct Case {
        const char *line, *linked;
    } cases[] = {
        {"see http://a.org/x y", "see <A HREF=\"http://a.org/x\">http://a.org/x</A> y"},
        {"http://a.org,b", "<A HREF=\"http://a.org\">http://a.org</A>,b"},
        {"x http://a.org<BR>", "x <A HREF=\"http://a.org\">http://a.org</A><BR>"},
        {"end http://a.org/p?q=1", "end <A HREF=\"http://a.org/p?q=1\">http://a.org/p?q=1</A>"},
        {"www.example.com and example.com", "www.example.com and example.com"},
        {"http://a http://b", "<A HREF=\"http://a\">http://a</A> <A HREF=\"http://b\">http://b</A>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoLink(c.line), c.linked);
}

TEST(Rtf2HtmlWriter, CleanUpRepeatsUntilNothingChanges) {
    std::ostringstream sink;
    HtmlWriter plain(sink, false), optimized(sink, true);
    EXPECT_EQ(plain.clean("a<UL></UL>b</UL><UL>c"), "abc");
    EXPECT_EQ(plain.clean("<B></B>x"), "<B></B>x");
    EXPECT_EQ(optimized.clean("<B><I><U></U></I></B>x</S><S>"), "x");
    EXPECT_EQ(optimized.clean("<CENTER></CENTER><DIV ALIGN=right></DIV>y"), "y");
    optimized.addColourPattern("#FF0000");
    EXPECT_EQ(optimized.clean("<FONT COLOR=\"#FF0000\"></FONT>|<FONT COLOR=\"#00FF00\"></FONT>"),
              "|<FONT COLOR=\"#00FF00\"></FONT>");
}

TEST(Rtf2HtmlWriter, CleanUpReachesBackIntoALongBuffer) {
    // a long buffer kept because it ends in "L>", then closing pairs that cancel all of its levels
    std::string levels, closings;
    for (int i = 0; i < 30; ++i) {
        levels += "<UL>";
        closings += "</UL>";
    }
    const std::string text(150, 'x');
    for (size_t split : {size_t{0}, size_t{1}, size_t{29}}) {
        std::ostringstream out;
        HtmlWriter w(out, false);
        w.write(text + levels);
        w.write(closings.substr(0, split * 5));
        w.write(closings.substr(split * 5));
        w.write("y");
        w.flushBuffer();
        EXPECT_EQ(out.str(), text + "y\n") << split;
    }
}

// A line end shows as a space: a long line is cut at a blank of the text, else at a blank inside a tag
// (outside quoted values), else inside its last tag.
TEST(Rtf2HtmlWriter, LongLinesAreCutAfterATagNotEndingInLOrA) {
    const std::string x(120, 'x');
    const std::string contents = "{\\stylesheet{\\s1 heading 1;}{\\s2 toc 1;}}\\pard\\s2 ";
    struct Case {
        std::string rtf, body;
    } cases[] = {
        // past 100 characters the text is written as soon as it ends with a tag
        {x + "{\\b y}z", x + "<B|>y</B>z"},
        {"{\\b " + x + "}z", "<B>" + x + "</B|>z"},
        {"a " + x + "{\\b y}z", "a|" + x + "<B>y</B|>z"},
        {"{\\colortbl;\\red1\\green2\\blue3;}" + x + "{\\cf1 y}z", x + "<FONT|COLOR=\"#010203\">y</FONT>z"},
        // ... but not when the tag ends in "L>" (list levels) or "A>" (the end of a link)
        {x + "\\pard\\li600 y", x + "<UL><UL>y</UL></UL>"},
        {contents + x + "\\tab",
         "<A HREF=\"#1-1\">" + x + "</A>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
        // 100 characters are not yet too long, 101 are
        {std::string(92, 'x') + "{\\b y}z", std::string(92, 'x') + "<B>y</B>z"},
        {std::string(93, 'x') + "{\\b y}z", std::string(93, 'x') + "<B>y</B|>z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertBody(c.rtf), c.body) << c.rtf;
    // a line cut inside a tag goes on inside it: the next cut is never inside its quoted value
    {
        std::ostringstream out;
        HtmlWriter w(out, false);
        const std::string tag = "<FONT FACE=\"Times New Roman\">";
        w.write(std::string(95, 'x') + tag + "<B>" + tag);
        w.write(std::string(80, 'y') + "</FONT></B></FONT>");
        w.flushBuffer();
        EXPECT_EQ(out.str(), std::string(95, 'x') + tag + "<B><FONT\nFACE=\"Times New Roman\">" +
                                 std::string(80, 'y') + "</FONT></B></FONT\n>\n");
    }
    // "<P>" is cut before "<BR>"
    std::ostringstream out;
    HtmlWriter w(out, false);
    w.write("a<BR>b<P>c<BR>");
    EXPECT_EQ(out.str(), "a<BR>b<P>\nc<BR>\n");
}

TEST(Rtf2HtmlWriter, LinksInTheConvertedText) {
    EXPECT_EQ(convertBody("Visit http://www.example.org/a, www.example.org or http://x.org\\par"),
              "Visit <A HREF=\"http://www.example.org/a\">http://www.example.org/a</A>, www.example.org or "
              "<A HREF=\"http://x.org\">http://x.org</A><BR>");
}
