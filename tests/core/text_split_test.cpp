// The delimited-line splitters: the plain one, and the one that honours quoted pieces.
#include "core/text.h"

#include <gtest/gtest.h>

using namespace orv::core;
using List = std::vector<std::string>;

TEST(TextSplit, SplitToListPieces) {
    EXPECT_EQ(SplitToList("a,,b", ",", false, false), (List{"a", "b"}));
    EXPECT_EQ(SplitToList("a,,b", ",", false, true), (List{"a", "", "b"}));
    EXPECT_EQ(SplitToList(",", ",", false, true), List{});
    EXPECT_EQ(SplitToList("", ",", false, true), List{});
    EXPECT_EQ(SplitToList(" a , b ", ",", false, false), (List{"a", "b"}));
    // A separator at the end closes the last piece; one at the start opens an empty piece.
    EXPECT_EQ(SplitToList("a,b,", ",", false, true), (List{"a", "b"}));
    EXPECT_EQ(SplitToList(",a", ",", false, true), (List{"", "a"}));
    EXPECT_EQ(SplitToList(",,", ",", false, true), (List{"", ""}));
    // Separators longer than one character.
    EXPECT_EQ(SplitToList("a//b//c", "//", false, false), (List{"a", "b", "c"}));
    EXPECT_EQ(SplitToList("no separator", ";", false, false), (List{"no separator"}));
    // A separator whose characters overlap the text's end (these once never returned).
    EXPECT_EQ(SplitToList("a1", "11", false, false), (List{"a1"}));
    EXPECT_EQ(SplitToList("a111", "11", false, false), (List{"a", "1"}));
    EXPECT_EQ(SplitToList("a//", "//", false, true), (List{"a"}));
    EXPECT_EQ(SplitToList("////", "//", false, true), (List{"", ""}));
    EXPECT_EQ(SplitToList("x/", "//", false, true), (List{"x/"}));
}

TEST(TextSplit, SplitToListQuotes) {
    EXPECT_EQ(SplitToList("\"a\", \"b\"", ",", true, false), (List{"a", "b"}));
    EXPECT_EQ(SplitToList("\"a\", \"b\"", ",", false, false), (List{"\"a\"", "\"b\""}));
    // One quote off each end only; quotes do not protect a separator.
    EXPECT_EQ(SplitToList("\"\"a\"\"", ",", true, false), (List{"\"a\""}));
    EXPECT_EQ(SplitToList("\"Smith, John\",x", ",", true, false), (List{"Smith", "John", "x"}));
    EXPECT_EQ(SplitToList("\"\",x", ",", true, false), (List{"x"}));
    EXPECT_EQ(SplitToList("\"\",x", ",", true, true), (List{"", "x"}));
}

TEST(TextSplit, DelimitedLineHonoursQuotedPieces) {
    EXPECT_EQ(SplitDelimitedLine("\"Smith, John\",x", ",", true, false), (List{"Smith, John", "x"}));
    EXPECT_EQ(SplitDelimitedLine("\"Smith, John\",x", ",", false, false), (List{"\"Smith, John\"", "x"}));
    EXPECT_EQ(SplitDelimitedLine("a,\"say \"\"hi\"\", ok\",b", ",", true, false),
              (List{"a", "say \"hi\", ok", "b"}));
    EXPECT_EQ(SplitDelimitedLine("\"\",x", ",", true, true), (List{"", "x"}));
    EXPECT_EQ(SplitDelimitedLine("  \" padded \" ;y", ";", true, false), (List{" padded ", "y"}));
    // A quote inside an unquoted piece is an ordinary character.
    EXPECT_EQ(SplitDelimitedLine("O\"Neil,x", ",", false, false), (List{"O\"Neil", "x"}));
    // An unclosed quote runs to the end of the line.
    EXPECT_EQ(SplitDelimitedLine("a,\"b,c", ",", true, false), (List{"a", "b,c"}));
    EXPECT_EQ(SplitDelimitedLine("\"a,b\",", ",", true, true), (List{"a,b"}));
}

TEST(TextSplit, WithoutQuotedSeparatorsBothSplittersAgree) {
    const List lines = {
        "",     ",",       ",,",      "a",       "a,",    ",a",       "a,,b",   " a , b ",
        "a,b,", "x, ,y,,", "\"q\",r", "a\",b\"", "a;b,c", "tab\tsep", " ,  , ", "one,two,three"};
    for (const auto &line : lines)
        for (bool strip : {false, true})
            for (bool keep : {false, true})
                EXPECT_EQ(SplitDelimitedLine(line, ",", strip, keep), SplitToList(line, ",", strip, keep))
                    << "[" << line << "] strip=" << strip << " keep=" << keep;
}
