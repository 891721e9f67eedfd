// Replacing, letter-case free lookups, setting booleans and the small numeric helpers.
#include "core/text.h"

#include <gtest/gtest.h>

using namespace orv::core;

TEST(TextRoutines, ReplaceText) {
    EXPECT_EQ(ReplaceText("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(ReplaceText("a-b-c", "-", ""), "abc");
    // The new text holds the old one: each occurrence present before is replaced once.
    EXPECT_EQ(ReplaceText("x.x", "x", "xx"), "xx.xx");
    // Each of the three "a" becomes "aa", giving six. The inserted text is not searched again.
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
    // Letter case counts; occurrences do not overlap.
    EXPECT_EQ(ReplaceText("Aa", "a", "b"), "Ab");
    // The first "aa" is replaced and the single "a" left over stays.
    EXPECT_EQ(ReplaceText("aaa", "aa", "b"), "ba");
    // An empty search text leaves the input unchanged rather than matching everywhere.
    EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceText("", "a", "b"), "");
}

TEST(TextRoutines, DeleteAllOfRepeatsUntilNoneIsLeft) {
    // Deleting repeats on its own result. "aabb" loses "ab" to become "ab", which then becomes
    // empty.
    EXPECT_EQ(DeleteAllOf("aabb", "ab"), "");
    // The first pass removes two blanks after x and two of the three after y. A single blank is
    // left, which holds no pair.
    EXPECT_EQ(DeleteAllOf("x  y   z", "  "), "xy z");
    // "<>" never appears side by side here, so nothing is deleted. At 477, deleting the inner pair
    // creates the outer one.
    EXPECT_EQ(DeleteAllOf("<<a>>", "<>"), "<<a>>");
    EXPECT_EQ(DeleteAllOf("a<<>>b", "<>"), "ab");
    EXPECT_EQ(DeleteAllOf("abc", ""), "abc");
}

TEST(TextRoutines, LetterCaseFreeLookups) {
    // The result is what follows the first match in any case. When the part is absent, the whole
    // text is returned.
    EXPECT_EQ(TextAfter("Subject: SUBSCRIBE me", "subscribe"), " me");
    EXPECT_EQ(TextAfter("nothing here", "subscribe"), "nothing here");
    // The part comes first and the text searched second. An empty part is reported as not
    // contained.
    EXPECT_TRUE(ContainsText("HOTMAIL", "john@Hotmail.com"));
    EXPECT_FALSE(ContainsText("yahoo", "john@hotmail.com"));
    EXPECT_FALSE(ContainsText("", "anything"));
    // Only ASCII letters fold: other bytes must match exactly.
    EXPECT_FALSE(ContainsText("\xc3\x89", "\xc3\xa9"));
    EXPECT_TRUE(sameText("Hello", "hELLO"));
    // Only ASCII letters are raised; the two-byte sequence passes through unchanged.
    EXPECT_EQ(upperAscii("ab\xc3\xa9z"), "AB\xc3\xa9Z");
}

TEST(TextRoutines, OneLineMakesEachBreakABlank) {
    struct Case {
        const char *text, *line;
    } cases[] = {
        {"plain", "plain"},     {"a\r\nb", "a b"}, {"a\nb\rc", "a b c"},
        {"a\r\n\r\nb", "a  b"}, {"\n", " "},       {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(oneLine(c.text), c.line) << c.text;
        std::string out = "x:";
        appendOneLine(out, c.text);
        EXPECT_EQ(out, std::string("x:") + c.line) << c.text;
    }
}

TEST(TextRoutines, FindNoCaseGivesTheFirstPlaceFromTheStart) {
    const size_t none = std::string::npos;
    struct Case {
        const char *text, *part;
        // from is where the search starts. found is an index into the whole text, not one relative
        // to from.
        size_t from, found;
    } cases[] = {
        {"Please CONFIRM 1234", "confirm", 0, 7},
        {"confirm", "Confirm", 0, 0},
        {"xconfirm", "confirm", 0, 1},
        {"conconfirm", "confirm", 0, 3}, // a false start overlapping the match
        {"Confirm, confirm", "confirm", 1, 9},
        {"Confirm", "confirm", 1, none},
        {"cCONFIRM", "confirm", 0, 1}, // candidates in both letter cases, in turn
        {"Cx cy CONFIRMED", "confirm", 0, 6},
        {"confir", "confirm", 0, none}, // the text ends inside the part
        {"abc", "", 1, 1},              // an empty part is found where the search starts
        {"abc", "", 4, none},
        {"1+1=2", "+1=", 0, 1},                  // no letter first: the byte itself
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9", 0, 3}, // other bytes match exactly
        {"@[x]", "[X]", 0, 1},                   // "[" and "{" are not letters of one another
        {"@{x}", "[X]", 0, none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findNoCase(c.text, c.part, c.from), c.found)
            << c.text << " / " << c.part << " from " << c.from;
}

TEST(TextRoutines, LeftCharsAndDeleteLeft) {
    // Counts are clamped. A count above the length takes or deletes everything, and zero or a
    // negative count takes nothing or deletes nothing.
    EXPECT_EQ(LeftChars("abcdef", 3), "abc");
    EXPECT_EQ(LeftChars("abc", 10), "abc");
    EXPECT_EQ(LeftChars("abc", 0), "");
    EXPECT_EQ(LeftChars("abc", -2), "");
    EXPECT_EQ(DeleteLeft("abcdef", 2), "cdef");
    EXPECT_EQ(DeleteLeft("abc", 0), "abc");
    EXPECT_EQ(DeleteLeft("abc", -1), "abc");
    EXPECT_EQ(DeleteLeft("abc", 5), "");
}

TEST(TextRoutines, IsHTMLText) {
    // Only the exact spellings "<HTML>" and "<html>" count, anywhere in the text; mixed case such
    // as "<Html>" does not.
    EXPECT_TRUE(IsHTMLText("x<HTML>"));
    EXPECT_TRUE(IsHTMLText("<html><body>"));
    EXPECT_FALSE(IsHTMLText("<Html>"));
    EXPECT_FALSE(IsHTMLText("plain"));
}

TEST(TextRoutines, SettingBooleans) {
    // Blanks around the word are ignored and case does not matter. Any other text, including "1"
    // and "yes", returns the default passed in.
    for (const std::string t : {"true", "TRUE", "True", " tRuE "})
        EXPECT_TRUE(ReadBoolSetting(t, false)) << t;
    for (const std::string t : {"false", "FALSE", "False"})
        EXPECT_FALSE(ReadBoolSetting(t, true)) << t;
    for (const std::string t : {"", "1", "yes", "truely"}) {
        EXPECT_TRUE(ReadBoolSetting(t, true)) << t;
        EXPECT_FALSE(ReadBoolSetting(t, false)) << t;
    }
    EXPECT_EQ(BoolSettingText(true), "true");
    // The saved form writes "true" in lower case but "False" capitalised. The debug form
    // capitalises both.
    EXPECT_EQ(BoolSettingText(false), "False");
    EXPECT_EQ(BoolDebugText(true), "True");
    EXPECT_EQ(BoolDebugText(false), "False");
}

TEST(TextRoutines, ChoicesAndNumbers) {
    EXPECT_EQ(TextIf(true, "x"), "x");
    EXPECT_EQ(TextIf(false, "x"), "");
    EXPECT_EQ(TextIfElse(false, "a", "b"), "b");
    EXPECT_EQ(IntIf(true, 1, 2), 1);
    // The value to clamp is the third argument. The first two are the lower and upper bounds.
    EXPECT_EQ(Clamp(1, 10, 11), 10);
    EXPECT_EQ(Clamp(1, 10, 0), 1);
    EXPECT_EQ(Clamp(1, 10, 5), 5);
    EXPECT_EQ(CeilingOf(2.0), 2);
    EXPECT_EQ(CeilingOf(2.01), 3);
    EXPECT_EQ(CeilingOf(0.0), 0);
    // The result rounds toward positive infinity, so -1.5 gives -1.
    EXPECT_EQ(CeilingOf(-1.5), -1);
    EXPECT_EQ(ColorToHTML(255, 0, 171), "#FF00AB");
    EXPECT_EQ(ColorToHTML(1, 2, 3), "#010203");
    // Each component is clamped to 0 to 255 before being written as two upper-case hex digits: 300
    // gives FF, -4 gives 00 and 16 gives 10.
    EXPECT_EQ(ColorToHTML(300, -4, 16), "#FF0010");
}
