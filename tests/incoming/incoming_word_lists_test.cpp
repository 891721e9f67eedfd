// Word splitting and address extraction: separators, skipped and joined words, quotes, delimiters,
// underscores, the 60-character rule and the strict address check.
#include "incoming/classify/word_lists.h"

#include <gtest/gtest.h>

namespace orv::incoming {
namespace {

using V = std::vector<std::string>;

// Arguments are text, separator, then skip, strip and join flags.
TEST(LyrStrToStringlist, SplitsSkipsStripsAndJoins) {
    struct {
        const char *text, *separator;
        bool skip, strip, join;
        V items;
    } cases[] = {
        {"", " ", true, true, true, {}},
        {" ", " ", true, true, true, {}},
        {"subscribe", " ", true, true, true, {"subscribe"}},
        {"Subscribe me to Sales News", " ", true, true, true, {"Subscribe", "Sales News"}},
        {"unsubscribe a@b.com all", " ", true, true, true, {"unsubscribe", "a@b.com", "all"}},
        {"join  sales   news  ", " ", true, true, true, {"join", "sales news"}},
        {"join From TO me re: x", " ", true, true, true, {"join", "x"}},
        {"join From x", " ", false, true, false, {"join", "From", "x"}},
        {"\"join\" \"a b\"", " ", true, true, true, {"join", "a b"}},
        {"\"quoted\"", " ", true, false, true, {"\"quoted\""}},
        {"a b c d", " ", false, false, true, {"a", "b c d"}},
        {"a b c@d.e f g", " ", false, false, true, {"a", "b", "c@d.e", "f g"}},
        {"@x y z", " ", false, false, true, {"@x", "y z"}},
        {"News, Offers", ",", false, false, false, {"News", "Offers"}},
        {"a;;b;", ";", false, false, false, {"a", "b"}},
        {";", ";", false, false, false, {}},
        {" a ,\tb\t,", ",", false, false, false, {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LyrStrToStringlist(c.text, c.separator, c.skip, c.strip, c.join), c.items) << c.text;
}

// Addresses found are appended to the list passed in, and the exceptions list is applied as the
// cases show.
TEST(ExtractEmailAddresses, DelimitersUnderscoresLengthAndTheStrictCheck) {
    const V exceptions = {"__", "hotmial"};
    struct {
        V lines;
        V found;
    } cases[] = {
        {{"To: <gone@example.com>, (ann@example.com)"}, {"gone@example.com", "ann@example.com"}},
        {{"a@example.com a@example.com"}, {"a@example.com", "a@example.com"}},
        {{"@lead ann@example.com"}, {}},
        {{"x @ann@example.com"}, {}},
        {{"mailto:bo@example.net?subject=x"}, {"bo@example.net"}},
        // A tab ends the walk back but not the walk forward.
        {{"\tcy@example.org"}, {"cy@example.org"}},
        {{"cy@example.org\tdi@example.org"}, {}},
        {{"ed@example.org_tail"}, {"ed@example.org"}},
        {{"___fi@example.org"}, {"fi@example.org"}},
        {{"__gil@example.org"}, {}},
        {{"hal@hotmial.com"}, {}},
        {{"x@" + std::string(54, 'a') + ".com"}, {}}, // 60 characters
        {{"x@" + std::string(53, 'a') + ".com"}, {"x@" + std::string(53, 'a') + ".com"}},
        {{"one@example.com", "", "two@example.com three@"}, {"one@example.com", "two@example.com"}},
        {{"ivy@example.org\xB4joe@example.org"}, {"ivy@example.org", "joe@example.org"}},
        {{"no address here", "at @ sign"}, {}},
    };
    for (const auto &c : cases) {
        V found;
        extractemailaddresses(c.lines, found, exceptions);
        EXPECT_EQ(found, c.found) << c.lines[0];
    }
    V list = {"kept@example.com"};
    // The list is appended to, not cleared.
    extractemailaddresses({"new@example.com"}, list, exceptions);
    EXPECT_EQ(list, (V{"kept@example.com", "new@example.com"})) << "appends";
}

} // namespace
} // namespace orv::incoming
