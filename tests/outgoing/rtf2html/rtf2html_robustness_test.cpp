// Inputs built to break the converter: deep nesting, unbalanced braces, huge binary lengths, styles
// that call themselves, and junk. Each must end with a well-formed closing part.
#include "rtf2html_test_util.h"

#include <gtest/gtest.h>

#include <random>

using namespace orv::test;
using orv::outgoing::rtfToHtml;

namespace {
void expectClosed(const std::string &html) {
    ASSERT_GE(html.size(), 16u);
    EXPECT_EQ(html.substr(0, 7), "<HTML>\n");
    EXPECT_EQ(html.substr(html.size() - 16), "</BODY>\n</HTML>\n");
}
} // namespace

TEST(Rtf2HtmlRobustness, NestingAndUnbalancedBraces) {
    const size_t deep = 200000;
    std::string html = rtfToHtml(std::string(deep, '{') + "\\b x" + std::string(deep, '}') + "y", {});
    expectClosed(html);
    EXPECT_NE(html.find("<B>x"), std::string::npos);

    expectClosed(rtfToHtml(std::string(deep, '{') + "\\b x", {}));
    // a brace closing the outermost group ends the reading
    EXPECT_EQ(bodyLines(rtfToHtml("a}b", {})), "a");
    EXPECT_EQ(bodyLines(rtfToHtml("\\", {})), "");
}

TEST(Rtf2HtmlRobustness, HugeBinaryLengthAndEndlessStyles) {
    expectClosed(rtfToHtml("{\\rtf1{\\*\\blob\\bin999999999999999999 abc}def}", {}));
    expectClosed(rtfToHtml("{\\rtf1{\\*\\blob\\bin-5 abc}def}", {}));
    // a style whose words apply itself again
    std::string html = rtfToHtml("{\\rtf1{\\stylesheet{\\s1\\b\\s1 loop;}}\\s1 x}", {});
    expectClosed(html);
    EXPECT_NE(html.find("<B>x"), std::string::npos);
    // styles based on each other over and over
    std::string sheet = "{\\stylesheet";
    for (int i = 0; i < 3000; ++i)
        sheet += "{\\s1\\b\\fs" + std::to_string(i % 50) + "\\sbasedon1 s;}";
    expectClosed(rtfToHtml("{\\rtf1" + sheet + "}\\s1 x\\s1 y}", {}));
    // a style opening and closing list levels over and over: pairs that cancel out, with no line
    // end, must not pile up in the output buffer (which was cleaned whole on every piece)
    html = bodyLines(rtfToHtml("{\\rtf1{\\stylesheet{\\s1\\pard\\li600\\s1 loop;}}\\s1 x}", {}));
    EXPECT_LT(html.size(), 1000u);
    EXPECT_EQ(html.substr(html.size() - 19), "<UL><UL>x</UL></UL>");
}

TEST(Rtf2HtmlRobustness, TablesThatNeverEnd) {
    std::string doc = "{\\rtf1";
    for (int i = 0; i < 2000; ++i)
        doc += "\\trowd\\cellx10\\pard\\intbl x\\cell\\row\\pard{";
    expectClosed(rtfToHtml(doc, {}));
    // styles that start tables from inside kept input
    expectClosed(rtfToHtml("{\\rtf1{\\stylesheet{\\s1\\trowd\\row\\pard\\s1 t;}}\\s1 x\\pard y\\pard}", {}));
}

TEST(Rtf2HtmlRobustness, BinaryJunk) {
    std::mt19937 random(20260613);
    for (int round = 0; round < 20; ++round) {
        std::string junk(20000, '\0');
        for (char &c : junk)
            c = static_cast<char>(random() % 7 == 0 ? "{}\\'*;"[random() % 6] : random() % 256);
        expectClosed(rtfToHtml(junk, {}));
    }
}
