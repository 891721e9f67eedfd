// The list editor's rules: refused commas with their notice, letter case per list, blank lines and
// duplicates, the sorted result.
#include "options/list_editing.h"
#include "support/scripted_operator.h"

#include <gtest/gtest.h>

using namespace orv;
using options::EditedList;

namespace {
// Tests editedListItems, which turns the editor's lines into one list's items under the rules that
// listEditRules gives for that list. The parameterized cases cover letter case, blank lines,
// duplicates, carriage returns and sorting with no box raised. A separate test scripts the comma
// notice: Ok turns each comma into an underscore, and Cancel drops the line. kCommaNotice is that
// notice's exact text.
const char *kCommaNotice = "An entry contains a comma.  The comma character is not supported and will be "
                           "converted to an underscore character (_)";

// One list kind, the lines as typed, and the items expected from them.
struct Case {
    const char *what;
    EditedList list;
    std::vector<std::string> lines;
    std::vector<std::string> items;
};

class ListEditing : public ::testing::TestWithParam<Case> {};

TEST_P(ListEditing, LinesBecomeTheListsItems) {
    test::ScriptedOperator op;
    const Case &c = GetParam();
    EXPECT_EQ(options::editedListItems(c.lines, options::listEditRules(c.list), op), c.items) << c.what;
    // None of these cases may raise a box, so the scripted operator must have recorded none.
    EXPECT_TRUE(op.boxes().empty());
}

// Groups {"News", "", "alerts", "NEWS"} are lower-cased, lose the blank line and the duplicate,
// and sort to {"alerts", "news"}. Subscribe words are upper-cased before duplicates are removed,
// so "join" and "JOIN" collapse into one. A trailing "\r" is removed from the blocked address.
// Failure phrases keep both spellings because nothing folds their case.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListEditing,
    ::testing::Values(Case{"groups in lower case, sorted",
                           EditedList::Groups,
                           {"News", "", "alerts", "NEWS"},
                           {"alerts", "news"}},
                      Case{"one word typed twice in two cases",
                           EditedList::SubscribeWords,
                           {"join", "JOIN", "Sign up"},
                           {"JOIN", "SIGN UP"}},
                      Case{"blocked addresses in lower case",
                           EditedList::Blocked,
                           {"Spam@Example.COM", "x@y.org\r"},
                           {"spam@example.com", "x@y.org"}},
                      Case{"exceptions keep commas", EditedList::Exceptions, {"a,b"}, {"a,b"}},
                      Case{"failure phrases keep their case",
                           EditedList::FailurePhrases,
                           {"Mail Error", "mail error"},
                           {"Mail Error", "mail error"}}),
    [](const auto &info) { return std::to_string(info.index); });

// The notice comes once, for the one line that holds a comma. With Ok, "Big, Club" becomes "big_
// club" (underscore, then the groups' lower case). With Cancel that line is dropped and "plain" is
// kept.
TEST(ListEditingCommas, NoticeOncePerLineThenUnderscoreOrDropped) {
    test::ScriptedOperator op;
    op.expect(test::BoxKind::Information, test::Buttons::OkCancel, kCommaNotice, test::Answer::Ok);
    const auto rules = options::listEditRules(EditedList::Groups);
    EXPECT_EQ(options::editedListItems({"Big, Club", "plain"}, rules, op),
              (std::vector<std::string>{"big_ club", "plain"}));
    op.verifyDone();

    op.expect(test::BoxKind::Information, test::Buttons::OkCancel, kCommaNotice, test::Answer::Cancel);
    EXPECT_EQ(options::editedListItems({"Big, Club", "plain"}, rules, op), std::vector<std::string>{"plain"});
    op.verifyDone();
}

} // namespace
