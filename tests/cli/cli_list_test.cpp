// `orvantis list`: filters and field choices over a small list, and the refusals of a bad
// expression or an unknown field.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv::test;

namespace {
// Adds first, ann and bob in that order, then records one bounce for bob. That gives bob a Bounces
// of 1 and a LastBounce value. Bob's comment holds a tab and a line break.
struct CliList : ::testing::Test {
    TempDir home;
    void SetUp() override {
        for (const auto &args : std::vector<std::vector<std::string>>{
                 {"--yes", "add", "first@example.com", "--group", "news"},
                 {"--yes", "add", "Ann Lee <ann@example.com>", "--group", "sales", "--city", "Leeds"},
                 {"--yes", "add", "bob@example.com", "--group", "news", "--comment", "a\tb\nc"},
                 {"bounce", "bob@example.com", "--date", "2024-03-04"}}) {
            auto r = run(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
};
} // namespace

// Text comparisons ignore case: 'NEWS' matches news and 'leeds' matches Leeds. Field names are
// matched without regard to case or surrounding spaces, and rows keep insertion order. Index
// counts from 1, so Ann is 2. A tab or line break inside a value becomes a space, so each entry
// stays one line. A blank filter selects every row.
TEST_F(CliList, FiltersAndFields) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--fields", "Item,Category"},
         "first@example.com\tnews\nann@example.com\tsales\nbob@example.com\tnews\n"},
        {{"--filter", "Category = 'NEWS'", "--fields", "item"}, "first@example.com\nbob@example.com\n"},
        {{"--filter", "(Bounces > 0) OR (City = 'leeds')", "--fields", "Item, Bounces ,City,LastBounce"},
         "ann@example.com\t0\tLeeds\t\nbob@example.com\t1\t\t2024-03-04\n"},
        {{"--filter", "NOT (Category = 'news')", "--fields", "Name,Index"}, "Ann Lee\t2\n"},
        {{"--filter", "Item = 'bob@example.com'", "--fields", "Comments"}, "a b c\n"}, // one line per entry
        {{"--filter", "Category = 'nowhere'"}, ""},
        {{"--filter", "  ", "--fields", "Item"},
         "first@example.com\nann@example.com\nbob@example.com\n"}, // blank: all
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args);
        // The message shows the filter or field text of the failing case.
        EXPECT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

// With no --fields, all 24 columns are printed, starting with index 1, the address, the group and
// 0. Three entries give three lines.
TEST_F(CliList, EveryFieldByDefault) {
    auto r = run({"list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 23); // the 24 columns of the entries table
    EXPECT_EQ(first.rfind("1\tfirst@example.com\tnews\t0\t", 0), 0u) << first;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

// Each bad expression or field list exits with 2, prints nothing on standard output, and gives the
// shown message. The extra argument expects an empty message, which any error text contains.
TEST_F(CliList, BadExpressionsAndFieldsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--filter", "Category ="}, "bad --filter expression: Missing value after ="},
        {{"--filter", "Colour = 'red'"}, "bad --filter expression: Unknown field 'Colour' (at position 1)"},
        {{"--filter", "Category = 'news"}, "bad --filter expression: Unterminated text"},
        {{"--fields", "Item,Colour"}, "unknown field in --fields: Colour"},
        {{"--fields", " , "}, "--fields names no field"},
        {{"extra"}, ""},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_TRUE(r.out.empty()) << c.args[0];
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}
