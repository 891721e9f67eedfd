// Rich text as real writers produce it, one small document each: Unicode escapes, code pages, raw
// bytes, control-word numbers, line-end paragraphs, page headers and nested tables, WordPad, Word
// and LibreOffice lists, Word tables, line cuts, alignment and face tags; and the output's encoding.
#include "outgoing/rtf2html/code_pages.h"
#include "rtf2html_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

using namespace orv::test;
using orv::outgoing::rtfToHtml;
using orv::outgoing::rtf::isValidUtf8;

namespace {
std::string fixture(const std::string &name) {
    std::ifstream in(std::string(ORV_FIXTURES) + "/rtf2html/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text a reader sees: tags dropped (those that break a line count as a space), the entities the
// converter writes read back, each run of white space (line ends included) one space.
std::string visibleText(const std::string &html) {
    static const char *const breaking[] = {"BR",     "/BR",     "P",   "TD",   "/TD", "TR",  "/TR",
                                           "TABLE",  "/TABLE",  "LI",  "/LI",  "UL",  "/UL", "HR",
                                           "CENTER", "/CENTER", "DIV", "/DIV", "OL",  "/OL"};
    static const std::pair<const char *, const char *> entities[] = {
        {"&nbsp;", " "}, {"&middot;", "\xC2\xB7"}, {"&lt;", "<"},          {"&gt;", ">"},
        {"&amp;", "&"},  {"&quot;", "\""},         {"&auml;", "\xC3\xA4"}, {"&szlig;", "\xC3\x9F"}};
    std::string text;
    const std::string body = html.substr(html.find("<BODY"));
    for (size_t i = 0; i < body.size();) {
        if (body[i] == '<') {
            size_t end = body.find('>', i);
            std::string name = body.substr(i + 1, body.find_first_of(" \n>", i + 1) - i - 1);
            for (const char *b : breaking)
                if (name == b)
                    text += ' ';
            i = end == std::string::npos ? body.size() : end + 1;
            continue;
        }
        bool entity = false;
        for (const auto &[code, character] : entities)
            if (body.compare(i, std::strlen(code), code) == 0) {
                text += character;
                i += std::strlen(code);
                entity = true;
                break;
            }
        if (!entity)
            text += body[i++];
    }
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}
// The list tags and the text of the body, every other tag dropped and white space kept to one blank.
std::string listStructure(const std::string &html) {
    const std::string body = html.substr(html.find("<BODY"));
    std::string out;
    for (size_t i = body.find('>') + 1; i < body.size();) {
        if (body[i] == '<') {
            const size_t end = std::min(body.find('>', i), body.size() - 1);
            const std::string tag = body.substr(i, end + 1 - i);
            const std::string name = tag.substr(tag[1] == '/' ? 2 : 1, 2);
            if (name == "OL" || name == "UL" || name == "LI")
                out += tag;
            i = end + 1;
        } else if (body[i] == '\n' || body[i] == ' ') {
            if (!out.empty() && out.back() != ' ' && out.back() != '>')
                out += ' ';
            ++i;
        } else {
            out += body[i++];
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
} // namespace

TEST(Rtf2HtmlDocuments, EachWritersHabit) {
    const struct {
        const char *file;
        std::string body;
    } cases[] = {
        // \uN with its \ucN fallback skipped (\uc scoped to its group), negative N, surrogate pairs;
        // the Unicode form of an \upr pair; the bullet word
        {"unicode_escapes.rtf", "При<BR>|При!<BR>|😀xyПz<BR>|“quoted” &lt;b&gt;<BR>|Ю•<BR>"},
        // the font's character set, else the document's code page; double-byte pages with escaped
        // and plain trail bytes; font names decoded; a Mac character set; \plain back to \deff
        {"code_pages.rtf",
         "<FONT FACE=\"Calibri\">Привет</FONT><BR>|<FONT FACE=\"宋体\">早上好</FONT><BR>|"
         "<FONT FACE=\"MS Mincho\">日本ア</FONT><BR>|<FONT FACE=\"Arial\">Да Пр</FONT><BR>|"
         "<FONT FACE=\"Arial CE\">žár</FONT><BR>|<FONT FACE=\"Geneva\">&auml;&uuml;</FONT><BR>|"
         "д<BR>"},
        // raw 8-bit bytes are decoded as coded ones
        {"raw_bytes.rtf", "café “ok”<BR>"},
        // a number ends at the first non-digit; the letters after it are text (capitals inside a
        // word's letters stay part of it)
        {"numeric_params.rtf", "Normal line<BR>|<B>Bold</B>plain<BR>|Wide<BR>"},
        // a backslash ending a line (either line end) ends the paragraph
        {"line_end_par.rtf", "<FONT SIZE=+0>First line</FONT><BR>|<FONT SIZE=+0>Second line</FONT><BR>|"
                             "<FONT SIZE=+0>Third line</FONT>"},
        // left and right headers and footers are skipped; a table inside a cell shows its cells side
        // by side and its rows as lines, without the fallback for readers that know no nesting
        {"headers_nested_tables.rtf", "<BR>|<TABLE BORDER=2><TR><TD>Outer</TD><TD>In1 In2 <BR>|In3 In4 "
                                      "<BR>|</TD></TR></TABLE><BR>|Body<BR>"},
        // WordPad's numbered and bulleted paragraphs; an indent under half a level opens none
        {"wordpad_lists.rtf", "<OL><LI>One</LI><LI>Two</LI></OL><UL><LI type=disc>Dot</LI><LI type=disc>Dot "
                              "two</LI></UL>Small<BR>|Plain<BR>"},
        // Word's list paragraphs without a list table: bullet lists at their levels, without the
        // marker texts
        {"word_lists.rtf", "<UL><LI type=disc>One</LI><LI type=disc><B>Two</B></LI><UL><LI "
                           "type=disc>Three</LI></UL></UL>Plain<BR>"},
        // the text of a text box, once; the shape's properties (a picture among them) skipped
        {"text_box.rtf", "Before Boxed text<BR>|After<BR>"},
        // rows defined after their cells, a paragraph in the first cell after a row, text after the table
        {"word_tables.rtf",
         "<BR>|<TABLE BORDER=2><TR><TD>A</TD><TD>B</TD><TD>C</TD></TR><TR><TD>C1<BR>|C2</TD>"
         "<TD>D</TD><TD>E</TD></TR></TABLE><BR>|After the table<BR>"},
        // an alignment tag is closed only when it was opened; no face tag for a font not in the table
        {"alignment_fonts.rtf", "<BR>|<CENTER>text</CENTER><BR>|one<BR>|no face<BR>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bodyLines(rtfToHtml(fixture(c.file), {})), c.body) << c.file;
}

// A document laid out as Word 2003 writes one (style sheet, list table, left and right headers, a
// footer field, fonts of several character sets, a hyperlink field, a footnote, list marker groups,
// a table with its rows defined after the cells): every word of its body, in order, and nothing else.
TEST(Rtf2HtmlDocuments, WordDocumentKeepsItsWords) {
    const std::string html = rtfToHtml(fixture("word_document.rtf"), {});
    EXPECT_EQ(visibleText(html),
              "Club newsletter Dear members, visit our site. Greetings in other tongues: Привет, "
              "γεια, 早上好, שלום Coffee at seven Walk by the river First numbered Time Place "
              "19:00 doors open Town hall See you there!");
    // its bullets and numbers are lists
    EXPECT_NE(html.find("<UL><LI type=disc>"), std::string::npos) << html;
    EXPECT_NE(html.find("<OL><LI>"), std::string::npos) << html;
}

// Lists as office programs write them: a list table with a numbered list starting at 3 and a
// lettered level inside it, a bullet list, paragraphs naming them by \ls and \ilvl, and the marker
// texts for readers without lists (dropped here).
TEST(Rtf2HtmlDocuments, ListTablesOfOfficeWriters) {
    EXPECT_EQ(listStructure(rtfToHtml(fixture("libreoffice_lists.rtf"), {})),
              "Agenda <OL START=3><LI>Budget</LI><OL TYPE=a><LI>Income</LI><LI>Costs</LI></OL><LI>Summer "
              "tour</LI></OL><UL><LI type=disc>Tea</LI><LI type=disc>Cake</LI></UL>Thanks");
}

TEST(Rtf2HtmlDocuments, LongLinesAreCutWhereNoSpaceShows) {
    const std::string html = rtfToHtml(fixture("line_cut.rtf"), {});
    EXPECT_EQ(visibleText(html), std::string(95, 'x') + "formattingmattingmatting") << html;
    EXPECT_NE(bodyLines(html).find('|'), std::string::npos) << "the line was not cut";
}

TEST(Rtf2HtmlDocuments, OutputIsUtf8AndSaysSo) {
    const std::string declaration = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">";
    EXPECT_NE(rtfToHtml("{\\rtf1 x}", {}).find("<HEAD>\n" + declaration + "\n</HEAD>\n<BODY"),
              std::string::npos);
    EXPECT_NE(rtfToHtml("{\\rtf1 x}", {}, "T").find("<HEAD>\n" + declaration + "\n<TITLE>T</TITLE>\n</HEAD>"),
              std::string::npos);
    // lead bytes without trail bytes, bytes no code page has, raw bytes in font names and titles,
    // halves of surrogate pairs
    const char *const inputs[] = {
        "{\\rtf1\\ansicpg932 \\'81}\\'82 \\'81\\'20 \\'ff\\'fd x\\u-10179 y\\u-8704 z}",
        "{\\rtf1\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'81\xff;}}\\f0 \\'81{\\b \\'40}\xff\xfe}",
        "{\\rtf1\\ansicpg1253 \\'aa\xaa\\'d2}",
        "{\\rtf1\\ansicpg99999 \xc3\x28 \\'e9}",
    };
    for (const char *input : inputs) {
        const std::string html = rtfToHtml(input, {}, "bad \xff title");
        EXPECT_TRUE(isValidUtf8(html)) << input;
    }
    // junk under every code page the converter knows
    std::mt19937 random(20261213);
    for (const char *page : {"1252", "1251", "932", "936", "949", "950", "10000", "1361"}) {
        std::string junk = std::string("{\\rtf1\\ansicpg") + page + " ";
        for (int i = 0; i < 4000; ++i)
            junk += random() % 5 == 0 ? std::string("\\'") + "0123456789abcdef"[random() % 16] +
                                            "0123456789abcdef"[random() % 16]
                                      : std::string(1, static_cast<char>(random() % 256));
        EXPECT_TRUE(isValidUtf8(rtfToHtml(junk, {}))) << page;
    }
}
