// Filter expressions: the program's own expressions compile and select the right entries of a real
// entries table; anything outside the language is refused before it reaches SQL.
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"
#include "listdb/sql.h"
#include "support/list_engines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orv::listdb;
using orv::test::Engine;

namespace {

// Five entries on either engine, read through the list's store.
class FilterOnTable : public ::testing::TestWithParam<Engine> {
protected:
    // Builds the tables in the temporary folder, then fills mailist with the same five rows on
    // either engine. PostgreSQL takes boolean literals and SQLite takes 0/1. Row 4 is NULL in
    // everything but its address and SendRights, which the cases use to check NULL handling.
    void SetUp() override {
        CreateTables(dir.path(), TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
        if (GetParam() == Engine::PostgreSQL) {
            // Handing the store to db routes db.store() to PostgreSQL. pg is kept so runSql and
            // the seeding use that connection.
            auto store =
                std::make_unique<PgListStore>(orv::test::newPostgresList(), orv::test::Postgres::password());
            pg = &store->connection();
            db.useStore(std::move(store));
            pg->run(R"(INSERT INTO mailist ("Index", "Item", "Category", "Bounces", "SendRights", "NewUser",
                        "SearchHit", "Tagged", "InsertDate", "LastBounce", "Name") VALUES
            (1, 'a@x.com', 'gold',    0, true,  true,  true,  false, '2024-05-01 10:00:00', NULL, 'Ann'),
            (2, 'B@x.com', 'GOLD',    6, false, false, false, true,  '2024-05-08 09:00:00', '2024-05-07', 'bob'),
            (3, 'c@x.com', 'silver',  4, true,  false, true,  false, '2024-05-08 00:00:00', '2024-04-01', 'Cid'),
            (4, 'd@x.com', NULL,   NULL, true,  NULL,  NULL,  NULL,  NULL,                  NULL, NULL),
            (5, 'e@x.com', 'o''brien',3, true,  false, false, false, '2024-05-09 12:00:00', NULL, ''))");
            // Skips the SQLite insert, which would target the local file instead of the store in
            // use.
            return;
        }
        exec(db.handle(),
             R"(INSERT INTO mailist ("Index", Item, Category, Bounces, SendRights, NewUser, SearchHit,
                        Tagged, InsertDate, LastBounce, Name) VALUES
            (1, 'a@x.com', 'gold',    0, 1, 1,    1,    0,    '2024-05-01 10:00:00', NULL, 'Ann'),
            (2, 'B@x.com', 'GOLD',    6, 0, 0,    0,    1,    '2024-05-08 09:00:00', '2024-05-07', 'bob'),
            (3, 'c@x.com', 'silver',  4, 1, 0,    1,    0,    '2024-05-08 00:00:00', '2024-04-01', 'Cid'),
            (4, 'd@x.com', NULL,   NULL, 1, NULL, NULL, NULL, NULL,                  NULL, NULL),
            (5, 'e@x.com', 'o''brien',3, 1, 0,    0,    0,    '2024-05-09 12:00:00', NULL, ''))");
    }

    // Statements written for both engines (quoted names).
    void runSql(const std::string &sql) {
        // pg is set only by the PostgreSQL branch of SetUp.
        if (pg)
            pg->run(sql);
        else
            exec(db.handle(), sql);
    }

    // Collects the matching indexes and checks that countEntries gives the same total, so every
    // case tests both queries. The lists are compared in order, so results must come back as the
    // ascending indexes written in the cases.
    std::vector<int> matches(const std::string &expr) {
        std::vector<int> out;
        for (std::int64_t index : db.store().entryIndexes(expr))
            out.push_back(static_cast<int>(index));
        EXPECT_EQ(db.store().countEntries(expr), static_cast<std::int64_t>(out.size())) << expr;
        return out;
    }

    orv::test::TempDir dir;
    Database db;
    PgConnection *pg = nullptr;
};
INSTANTIATE_TEST_SUITE_P(Engines, FilterOnTable, orv::test::kEngines, orv::test::engineName);

using Ids = std::vector<int>;

TEST_P(FilterOnTable, TheProgramsExpressionsSelectTheRightEntries) {
    // NULL acts as empty or zero. Row 4 matches "Category = ''", "Tagged = FALSE" and "Bounces <=
    // 0". In "not Bounces >= 4 and name < 'c'", NOT binds before AND: rows 1 (0, "Ann"), 4 (NULL,
    // NULL) and 5 (3, "") pass, while row 3 fails its NOT.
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
    // A date-only literal means midnight, so "> '2024-05-08'" excludes row 3 at exactly 00:00:00,
    // as the full form does.
    for (const auto &c : cases)
        EXPECT_EQ(matches(c.expr), c.ids) << c.expr;
}

TEST(FilterRefusals, AnythingOutsideTheLanguageIsRefused) {
    // Each expression must throw FilterError from compileFilter itself, before anything is sent to
    // a database.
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

    // Five hundred parentheses exceed the nesting limit, which the limits test puts at fifty.
    std::string deep(500, '(');
    deep += "Bounces = 1" + std::string(500, ')');
    EXPECT_THROW(compileFilter(deep), FilterError);

    // The error reports where the unknown field starts. "Colour" begins at offset 19 (0-based) of
    // the expression.
    try {
        compileFilter("Category = 'a' AND Colour = 'red'");
        FAIL();
    } catch (const FilterError &e) {
        EXPECT_EQ(e.position(), 19u);
        EXPECT_NE(std::string(e.what()).find("Unknown field 'Colour'"), std::string::npos);
    }
}

// Two quoting styles are checked: filterTextLiteral's single-quoted form and doubled double quotes
// inside a double-quoted literal. Each becomes one bound parameter holding the exact text, and
// neither text appears in the SQL.
TEST_P(FilterOnTable, LiteralsAreBoundNeverSpliced) {
    const std::string hostile = "x' OR '1'='1";
    auto f =
        compileFilter("Category = " + filterTextLiteral(hostile) + " OR Name = \"\"\" OR \"\"1\"\"=\"\"1\"");
    EXPECT_EQ(f.sql.find("1'='1"), std::string::npos);
    ASSERT_EQ(f.params.size(), 2u);
    EXPECT_EQ(std::get<std::string>(f.params[0]), hostile);
    EXPECT_EQ(std::get<std::string>(f.params[1]), "\" OR \"1\"=\"1");
    // No stored Category equals the string yet, so the count is 0.
    EXPECT_EQ(db.store().countEntries("Category = " + filterTextLiteral(hostile)), 0);
    // The PostgreSQL dialect binds through numbered placeholders such as $1.
    auto pgForm = compileFilter("Category = " + filterTextLiteral(hostile), SqlDialect::PostgreSQL);
    EXPECT_EQ(pgForm.sql.find("1'='1"), std::string::npos);
    EXPECT_NE(pgForm.sql.find("$1"), std::string::npos);

    // Once row 3's Category holds exactly the quote-laden string, the filter finds that row alone.
    // This shows the literal is compared as one whole value.
    runSql("UPDATE mailist SET \"Category\" = 'x'' OR ''1''=''1' WHERE \"Index\" = 3");
    EXPECT_EQ(matches("Category = " + filterTextLiteral(hostile)), Ids{3});
}

// Lower-case field names compile to the stored spelling in double quotes. "T07:05" becomes
// "07:05:00" for InsertDate. LastBounce's midnight timestamp becomes a plain date. Whitespace
// alone compiles to an empty filter.
TEST(FilterCompile, FieldNamesIgnoreCaseAndDatesAreNormalised) {
    auto f = compileFilter("insertdate > '2024-05-08T07:05' AND lastbounce = '2024-05-07 00:00:00'");
    ASSERT_EQ(f.params.size(), 2u);
    EXPECT_EQ(std::get<std::string>(f.params[0]), "2024-05-08 07:05:00");
    EXPECT_EQ(std::get<std::string>(f.params[1]), "2024-05-07");
    EXPECT_NE(f.sql.find("\"InsertDate\""), std::string::npos);
    EXPECT_TRUE(compileFilter("   ").empty());
}

} // namespace

// What the parser accepts, the engine runs: at the parser's limits the query runs on the table, one step
// beyond them the parser refuses with a clear message (SQLite's "parser stack overflow" and its
// expression-depth error never reach the operator).
TEST_P(FilterOnTable, TheParsersLimitsLieInsideTheEngines) {
    // Each limit is probed three ways: nested parentheses, stacked NOTs and long OR chains.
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
    // Fifty parentheses pass and fifty-one are refused. Twenty-five NOTs pass and twenty-six are
    // refused. Five hundred OR terms pass and 501 are "too long". An odd NOT count negates
    // "Bounces = 6", giving every row but 2, including row 4 with its NULL Bounces.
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
    // An empty rows list means the expression must be refused with the given message fragment.
    // Otherwise it must run and select exactly those rows.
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

// Letter case is ignored for ASCII letters only, on either engine and whatever the server's locale.
TEST_P(FilterOnTable, OnlyAsciiLettersFoldTheirCase) {
    // Row 4's name gets a non-ASCII first letter. The first probe changes only its ASCII letters'
    // case and still matches. The second probe changes the non-ASCII letter and does not match.
    runSql("UPDATE mailist SET \"Name\" = '\xc3\x89mile' WHERE \"Index\" = 4"); // "Émile"
    EXPECT_EQ(matches("Name = '\xc3\x89MILE'"), Ids{4});
    EXPECT_EQ(matches("Name = '\xc3\xa9mile'"), Ids{}); // "émile": É and é differ
    // Range comparisons fold ASCII case too. "Cid" lies between 'cid' and 'd', while "Ann", "bob",
    // the empty name and row 4's name fall outside.
    EXPECT_EQ(matches("Name >= 'cid' AND Name < 'd'"), Ids{3});
}
