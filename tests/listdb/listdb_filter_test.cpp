// Filter expressions: the program's own expressions compile and select the right entries of a real
// entries table; anything outside the language is refused before it reaches SQL.
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orv::listdb;

namespace {

class FilterOnTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        createTableIn(db, "main", TableId::Entries);
        exec(db, R"(INSERT INTO mailist ("Index", Item, Category, Bounces, SendRights, NewUser, SearchHit,
                        Tagged, InsertDate, LastBounce, Name) VALUES
            (1, 'a@x.com', 'gold',    0, 1, 1,    1,    0,    '2024-05-01 10:00:00', NULL, 'Ann'),
            (2, 'B@x.com', 'GOLD',    6, 0, 0,    0,    1,    '2024-05-08 09:00:00', '2024-05-07', 'bob'),
            (3, 'c@x.com', 'silver',  4, 1, 0,    1,    0,    '2024-05-08 00:00:00', '2024-04-01', 'Cid'),
            (4, 'd@x.com', NULL,   NULL, 1, NULL, NULL, NULL, NULL,                  NULL, NULL),
            (5, 'e@x.com', 'o''brien',3, 1, 0,    0,    0,    '2024-05-09 12:00:00', NULL, ''))");
    }
    void TearDown() override { sqlite3_close(db); }

    std::vector<int> matches(const std::string &expr) {
        std::vector<int> out;
        forEachEntry(db, compileFilter(expr), {"index"}, EntryOrder::Index, [&](Statement &st) {
            out.push_back(st.getInt(0));
            return true;
        });
        EXPECT_EQ(countEntries(db, compileFilter(expr)), static_cast<std::int64_t>(out.size())) << expr;
        return out;
    }

    sqlite3 *db = nullptr;
};

using Ids = std::vector<int>;

TEST_F(FilterOnTable, TheProgramsExpressionsSelectTheRightEntries) {
    struct Case {
        const char *expr;
        Ids ids;
    } cases[] = {
        {"", {1, 2, 3, 4, 5}},
        // Group filters: display and hide; text ignores letter case; an entry without a group is
        // not in any group, so hiding groups keeps it.
        {"(Category = 'gold')", {1, 2}},
        {"(Category = 'gold') OR (Category = 'silver')", {1, 2, 3}},
        {"(Category <> 'gold') AND (Category <> 'silver')", {4, 5}},
        {"(Category = 'o''brien')", {5}},
        {"Category = \"O'Brien\"", {5}},
        {"Category = ''", {4}},
        // The search result and the special searches.
        {"SearchHit = TRUE", {1, 3}},
        {"NewUser = TRUE", {1}},
        {"InsertDate > '2024-05-08 00:00:00'", {2, 5}},
        {"InsertDate > '2024-05-08'", {2, 5}},
        {"SendRights = FALSE", {2}},
        {"Bounces > 5", {2}},
        {"Bounces > 3", {2, 3}},
        {"Tagged = TRUE", {2}},
        {"Tagged = FALSE", {1, 3, 4, 5}},
        // The rest of the language.
        {"NOT (Category = 'gold')", {3, 4, 5}},
        {"not Bounces >= 4 and name < 'c'", {1, 4, 5}},
        {"Bounces <= 0", {1, 4}},
        {"LastBounce >= '2024-04-01'", {2, 3}},
        {"NOT LastBounce = '2024-05-07'", {1, 3, 4, 5}},
        {"Item = 'b@X.COM' OR (Index > 4 AND Index <> 6)", {2, 5}},
        {"sendrights = true and (category = 'GOLD' or bounces = 4)", {1, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matches(c.expr), c.ids) << c.expr;
}

TEST(FilterRefusals, AnythingOutsideTheLanguageIsRefused) {
    const char *refused[] = {
        "Foo = 1",                            // unknown field
        "sqlite_master = 'x'",                // not a column of the entries table
        "Category = 'a'; DROP TABLE mailist", // stray tokens
        "Category = 'a' -- comment",
        "Category = 'a' OR 1 = 1", // a literal where a field belongs
        "Category = gold",         // unquoted text
        "Category = Item",         // field against field
        "Item LIKE '%x%'",
        "Category == 'a'",
        "Category != 'a'",
        "Category = 'unterminated",
        "(Category = 'a'",
        "Category = 'a')",
        "Category = 'a' AND",
        "Category",
        "Bounces > 'three'", // wrong kind of literal
        "Bounces > 99999999999999999999",
        "SendRights = 1",
        "SendRights > TRUE",
        "InsertDate > 'yesterday'",
        "LastBounce = '2024-02-30'",
        "Bounces > 5x",
        "Category = 'a' || 'b'",
        "Category = 'a' /* x */",
    };
    for (const char *e : refused)
        EXPECT_THROW(compileFilter(e), FilterError) << e;

    std::string deep(500, '(');
    deep += "Bounces = 1" + std::string(500, ')');
    EXPECT_THROW(compileFilter(deep), FilterError);

    try {
        compileFilter("Category = 'a' AND Colour = 'red'");
        FAIL();
    } catch (const FilterError &e) {
        EXPECT_EQ(e.position(), 19u);
        EXPECT_NE(std::string(e.what()).find("Unknown field 'Colour'"), std::string::npos);
    }
}

TEST_F(FilterOnTable, LiteralsAreBoundNeverSpliced) {
    const std::string hostile = "x' OR '1'='1";
    auto f =
        compileFilter("Category = " + filterTextLiteral(hostile) + " OR Name = \"\"\" OR \"\"1\"\"=\"\"1\"");
    EXPECT_EQ(f.sql.find("1'='1"), std::string::npos);
    ASSERT_EQ(f.params.size(), 2u);
    EXPECT_EQ(std::get<std::string>(f.params[0]), hostile);
    EXPECT_EQ(std::get<std::string>(f.params[1]), "\" OR \"1\"=\"1");
    EXPECT_EQ(countEntries(db, f), 0);

    exec(db, "UPDATE mailist SET Category = 'x'' OR ''1''=''1' WHERE \"Index\" = 3");
    EXPECT_EQ(matches("Category = " + filterTextLiteral(hostile)), Ids{3});
}

TEST(FilterCompile, FieldNamesIgnoreCaseAndDatesAreNormalised) {
    auto f = compileFilter("insertdate > '2024-05-08T07:05' AND lastbounce = '2024-05-07 00:00:00'");
    ASSERT_EQ(f.params.size(), 2u);
    EXPECT_EQ(std::get<std::string>(f.params[0]), "2024-05-08 07:05:00");
    EXPECT_EQ(std::get<std::string>(f.params[1]), "2024-05-07");
    EXPECT_NE(f.sql.find("\"InsertDate\""), std::string::npos);
    EXPECT_TRUE(compileFilter("   ").empty());
}

} // namespace

// What the parser accepts, SQLite runs: at the parser's limits the query runs on the table, one step
// beyond them the parser refuses with a clear message (SQLite's "parser stack overflow" and its
// expression-depth error never reach the operator).
TEST_F(FilterOnTable, TheParsersLimitsLieInsideSQLites) {
    auto nested = [](int n) { return std::string(n, '(') + "Bounces = 6" + std::string(n, ')'); };
    auto nots = [](int n) {
        std::string e;
        for (int i = 0; i < n; ++i)
            e += "NOT ";
        return e + "Bounces = 6";
    };
    auto ors = [](int n) {
        std::string e = "Bounces = 6";
        for (int i = 1; i < n; ++i)
            e += " OR Bounces = " + std::to_string(1000 + i);
        return e;
    };
    struct Case {
        std::string expr;
        std::vector<int> rows; // empty: refused
        const char *message;
    } cases[] = {
        {nested(50), {2}, ""},
        {nested(51), {}, "nested too deeply"},
        {nested(90), {}, "nested too deeply"},
        {nots(24), {2}, ""},
        {nots(25), {1, 3, 4, 5}, ""},
        {nots(26), {}, "nested too deeply"},
        {nots(45), {}, "nested too deeply"},
        {ors(500), {2}, ""},
        {ors(501), {}, "too long"},
        {ors(1001), {}, "too long"},
    };
    for (const auto &c : cases) {
        if (c.rows.empty()) {
            try {
                compileFilter(c.expr);
                ADD_FAILURE() << "accepted: " << c.expr.substr(0, 60);
            } catch (const FilterError &e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(matches(c.expr), c.rows) << c.expr.substr(0, 60);
        }
    }
}
