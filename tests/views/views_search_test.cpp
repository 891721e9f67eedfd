// The search: by field with and without "Match Case", empty texts, within results, the exclusive
// refusal, the debug trace, and two program instances sharing one database without sharing hits.
#include "listdb/entry_fixture.h"

#include "outgoing/recipient_counter.h"
#include "views/list_view.h"
#include "views/search.h"
#include "views/search_hits.h"

#include <set>

using namespace orv;
using namespace orv::test;
using views::SearchKind;

namespace {
struct SearchTest : EntryOnEngine {
    TempDir instance; // this program's settings folder
    std::unique_ptr<views::SearchHits> hits;
    std::unique_ptr<views::ListView> view;
    std::unique_ptr<views::Search> search;
    void SetUp() override {
        EntryFixture::SetUp();
        hits = std::make_unique<views::SearchHits>(db, instance.path());
        view = std::make_unique<views::ListView>(db, settings, op);
        view->hits = hits.get();
        search = std::make_unique<views::Search>(db, logs, op, *hits, *view);
        row("smith@example.com", "Smith", "Acme", "Paris");
        row("jones@example.com", "SMITH Jones", "", "");
        row("brown@sample.org", "Brown", "Acme Ltd", "");
        row("white@example.com", "white", "", "Rome");
    }
    void TearDown() override {
        search.reset();
        view.reset();
        hits.reset();
        EntryFixture::TearDown();
    }
    void row(const std::string &item, const std::string &name, const std::string &company,
             const std::string &city) {
        const char *sql =
            "INSERT INTO mailist (\"Item\", \"Name\", \"Company\", \"City\") VALUES ($1, $2, $3, $4)";
        if (pg) {
            pg->exec(sql, {item, name, company.empty() ? listdb::PgValue() : company, city});
            return;
        }
        listdb::Statement s(db.handle(), sql);
        s.bindAll(item, name, company.empty() ? std::optional<std::string>() : company, city);
        s.run();
    }
    std::set<std::string> found() {
        std::set<std::string> out;
        db.store().readEntries(view->currentFilter(), {"Item"}, {}, [&](const listdb::EntryCursor &row) {
            out.insert(std::string(row.text(0)));
            return true;
        });
        return out;
    }
    bool run(const std::string &field, const std::string &text, bool matchCase, SearchKind kind) {
        view->state.search = {field, text, matchCase};
        return search->btnSearchClick(kind);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, SearchTest, kEngines, engineName);

TEST_P(SearchTest, NewSearchesByField) {
    struct Case {
        std::string field, text;
        bool matchCase;
        std::set<std::string> hits;
    };
    const Case cases[] = {
        {"Full Name", "smith", false, {"smith@example.com", "jones@example.com"}},
        {"Full Name", "smith", true, {}},
        {"Full Name", "Smith", true, {"smith@example.com"}},
        {"Company", "", false, {"jones@example.com", "white@example.com"}}, // NULL and '' both empty
        {"E-mail",
         "a",
         false,
         {"smith@example.com", "jones@example.com", "brown@sample.org", "white@example.com"}},
        {"E-mail", "SAMPLE", false, {"brown@sample.org"}},
        {"City", "o", false, {"white@example.com"}},
        {"Company", "100%_", false, {}},    // no pattern characters: plain text
        {"Full Name", "a\"b'c", false, {}}, // quotes are plain text too
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(run(c.field, c.text, c.matchCase, SearchKind::New)) << c.field << " " << c.text;
        EXPECT_EQ(found(), c.hits) << c.field << " '" << c.text << "'";
        EXPECT_EQ(view->state.tab, views::TabSearch);
        EXPECT_EQ(view->countCaption(),
                  "  Found " + std::to_string(c.hits.size()) + " Records.  Total DB Records: 4");
    }
}

// The text's LIKE and escape characters match themselves only; letters beyond A to Z keep their case.
TEST_P(SearchTest, PatternCharactersAndLettersBeyondAsciiAsTyped) {
    row("pct@example.net", "A 50% Deal", "", "");
    row("under@example.net", "snake_case", "", "");
    row("back@example.net", "C:\\Path", "", "");
    row("umlaut@example.net", "Zo\u00eb \u00c4rger", "", "");
    struct Case {
        std::string text;
        bool matchCase;
        std::set<std::string> hits;
    } cases[] = {
        {"0% d", false, {"pct@example.net"}},
        {"%", false, {"pct@example.net"}},
        {"%", true, {"pct@example.net"}},
        {"_", false, {"under@example.net"}},
        {"E_C", false, {"under@example.net"}},
        {"\\p", false, {"back@example.net"}},
        {"\\", false, {"back@example.net"}},
        {"\u00e4rger", false, {}},
        {"\u00c4RGER", false, {"umlaut@example.net"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(run("Full Name", c.text, c.matchCase, SearchKind::New)) << c.text;
        EXPECT_EQ(found(), c.hits) << "'" << c.text << "'";
    }
}

TEST_P(SearchTest, WithinResultsOnlyNarrows) {
    ASSERT_TRUE(run("E-mail", "example", false, SearchKind::New));
    EXPECT_EQ(found().size(), 3u);
    ASSERT_TRUE(run("City", "", false, SearchKind::Within)); // empty city among the hits
    EXPECT_EQ(found(), (std::set<std::string>{"jones@example.com"}));

    ASSERT_TRUE(run("E-mail", "example", false, SearchKind::New));
    ASSERT_TRUE(run("Full Name", "SMITH", true, SearchKind::Within));
    EXPECT_EQ(found(), (std::set<std::string>{"jones@example.com"}));
    ASSERT_TRUE(run("Full Name", "smith", false, SearchKind::Within)); // never adds
    EXPECT_EQ(found(), (std::set<std::string>{"jones@example.com"}));
    EXPECT_TRUE(search->searchResultsAvailable);
    // Enter always starts afresh.
    ASSERT_TRUE(run("Full Name", "smith", false, SearchKind::New));
    EXPECT_EQ(found().size(), 2u);
}

// A sending to the search's hits counts them and sends to them where the list is, on either engine:
// the hits, not the table's old flags the view's expression names.
TEST_P(SearchTest, TheHitsAreTheRecipients) {
    runSql("UPDATE mailist SET \"SearchHit\" = TRUE WHERE \"Item\" = 'brown@sample.org'");
    ASSERT_TRUE(run("E-mail", "example", false, SearchKind::New));
    outgoing::RecipientCounter counter(db);
    outgoing::RecipientCount got{-1, ""};
    counter.countHere(hits->filter(), [&](std::uint64_t, const outgoing::RecipientCount &r) { got = r; });
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.count, 3);

    db.attachSendList(instance.file("SendMail.dat"), true);
    const listdb::SqlFragment selection = hits->filter();
    ASSERT_TRUE(db.store().copyRecipients(db.handle(), views::kSearchHitFilter, &selection, false,
                                          [](std::int64_t, std::int64_t) { return true; }));
    std::vector<std::string> sent;
    listdb::Statement list(db.handle(), "SELECT Item FROM sendlist ORDER BY Item");
    while (list.step())
        sent.push_back(list.getText(0));
    EXPECT_EQ(sent,
              (std::vector<std::string>{"jones@example.com", "smith@example.com", "white@example.com"}));
    db.detachSendList();
}

// A list of many pages read in slices: every hit once, also rows whose new version an update moved
// to the end of the table, and a search within the hits over the same slices.
TEST_P(SearchTest, EveryHitOfALongListOnce) {
    runSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
           "INSERT INTO mailist (\"Item\", \"Name\") SELECT 'm' || i || '@example.com', "
           "CASE WHEN i % 97 = 0 THEN 'Ann Smithson' ELSE 'Ann Jones' END FROM n");
    runSql("UPDATE mailist SET \"Name\" = 'Bo SMITHSON' WHERE \"Item\" LIKE 'm_@example.com' OR \"Item\" "
           "LIKE 'm__@example.com'"); // m1 .. m99, m97 among them
    ASSERT_TRUE(run("Full Name", "smithson", false, SearchKind::New));
    EXPECT_EQ(hits->count(), 30 - 1 + 99);
    ASSERT_TRUE(run("Full Name", "bo ", false, SearchKind::Within));
    EXPECT_EQ(hits->count(), 99);
}

// The column is checked against the text columns of the entries; the text is a bound value.
TEST_P(SearchTest, OnlyTextColumnsAreSearched) {
    hits->attach();
    for (const char *column : {"Item; DROP TABLE mailist", "Bounces", ""})
        EXPECT_THROW(db.store().search({column, "x"}, [](int) {}), std::invalid_argument) << column;
    std::vector<int> steps;
    db.store().search({"Name", "o'neil\"; --"}, [&](int p) { steps.push_back(p); });
    EXPECT_EQ(steps.back(), 100);
    EXPECT_EQ(db.store().countWhere({}), 4);
}

TEST_P(SearchTest, ExclusiveDatabaseRefusesAndNoFieldStops) {
    ASSERT_TRUE(run("E-mail", "smith", false, SearchKind::New));
    db.DBIsExclusive = true;
    op.expect(
        BoxKind::Information, Buttons::Ok,
        "You cannot perform a search because database access is set to exclusive.  Disable this setting "
        "under View|Options, Other, Advanced, and restart ORV in order to perform searches.",
        Answer::Ok);
    EXPECT_FALSE(run("E-mail", "a", false, SearchKind::New));
    EXPECT_EQ(found(), (std::set<std::string>{"smith@example.com"})); // nothing changed
    db.DBIsExclusive = false;
    EXPECT_FALSE(run("", "a", false, SearchKind::New));
}

TEST_P(SearchTest, DebugTraceWhenDebugLoggingIsOn) {
    logs.setAppPath(dir.path());
    logs.setDebugLogging(true);
    ASSERT_TRUE(run("E-mail", "smith", false, SearchKind::New));
    auto lines = dir.lines("Debuglog.txt");
    std::string all;
    for (const auto &l : lines)
        all += l + "\n";
    for (const char *step :
         {"DEBUG: [btnSearchClick] Commence", "DEBUG: [btnSearchClick] Field=Item Text='smith'",
          "DEBUG: [btnSearchClick] Performing Search", "DEBUG: [btnSearchClick] Unfiltered Count: 4",
          "DEBUG: [btnSearchClick] Filtered Count: 1", "DEBUG: [btnSearchClick] End"})
        EXPECT_NE(all.find(step), std::string::npos) << step;
    EXPECT_FALSE(op.statusVisible); // the gauge is hidden at the end
}

TEST_P(SearchTest, TwoInstancesKeepTheirOwnHits) {
    // A second program on the same database folder: its own settings folder, its own connection.
    TempDir otherHome;
    core::Settings otherSettings{otherHome.path(), otherHome.path()};
    listdb::Database otherDb;
    otherDb.setFolder(dir.path());
    otherDb.Opentables();
    if (pg)
        otherDb.useStore(std::make_unique<listdb::PgListStore>(pgUri, Postgres::password()));
    ScriptedOperator otherOp;
    {
        views::SearchHits otherHits(otherDb, otherHome.path());
        views::ListView otherView(otherDb, otherSettings, otherOp);
        otherView.hits = &otherHits;
        core::Logs otherLogs;
        views::Search otherSearch(otherDb, otherLogs, otherOp, otherHits, otherView);

        ASSERT_TRUE(run("E-mail", "smith", false, SearchKind::New));
        otherView.state.search = {"E-mail", "white", false};
        ASSERT_TRUE(otherSearch.btnSearchClick(SearchKind::New));
        EXPECT_EQ(found(), (std::set<std::string>{"smith@example.com"}));
        EXPECT_EQ(otherView.recordCount(), 1);
        ASSERT_TRUE(run("E-mail", "", false, SearchKind::New)); // clears ours only
        EXPECT_EQ(otherView.recordCount(), 1);
    }
    // The stored flags of older files are left alone.
    EXPECT_EQ(queryTexts("SELECT count(*) FROM mailist WHERE \"SearchHit\" = TRUE"),
              std::vector<std::string>{"0"});
}

// A program started again on the same home (on a server: a new connection) finds its last hits.
TEST_P(SearchTest, HitsSurviveARestartOfTheSameInstance) {
    ASSERT_TRUE(run("Full Name", "smith", false, SearchKind::New));
    std::string mode = view->modeToStore();
    EXPECT_EQ(mode, "3SearchHit = TRUE");
    search.reset();
    view.reset();
    hits.reset();
    if (pg)
        db.useStore(std::make_unique<listdb::PgListStore>(pgUri, Postgres::password()));
    hits = std::make_unique<views::SearchHits>(db, instance.path());
    view = std::make_unique<views::ListView>(db, settings, op);
    view->hits = hits.get();
    search = std::make_unique<views::Search>(db, logs, op, *hits, *view);
    view->SetCurrentMode(mode);
    view->tbcDatabaseChange(view->state.tab);
    EXPECT_EQ(found().size(), 2u);
}

// The server ends the connection (a restart): the next request connects again and finds the hits,
// and a search within them narrows them.
TEST_P(SearchTest, HitsSurviveALostConnection) {
    if (!pg)
        GTEST_SKIP() << "a connection to a server only";
    ASSERT_TRUE(run("E-mail", "example", false, SearchKind::New));
    pg->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid()");
    try {
        hits->count(); // may be the request that meets the lost connection
    } catch (const listdb::PgError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    EXPECT_EQ(hits->count(), 3);
    EXPECT_EQ(found().size(), 3u);
    ASSERT_TRUE(run("Full Name", "smith", false, SearchKind::Within));
    EXPECT_EQ(found(), (std::set<std::string>{"smith@example.com", "jones@example.com"}));
}

namespace {
struct GaugeRecorder : ScriptedOperator {
    std::vector<int> steps; // -1: hidden
    void statusGauge(bool visible, int percent) override { steps.push_back(visible ? percent : -1); }
};
} // namespace

TEST_P(SearchTest, DamagedHitsFileIsMadeAnew) {
    ASSERT_TRUE(run("E-mail", "example", false, SearchKind::New));
    const std::string file = views::SearchHits::fileFor(instance.path(), db.folder());
    search.reset();
    view.reset();
    hits.reset();
    instance.write(file.substr(instance.path().size()), std::string(8192, 'x'));
    hits = std::make_unique<views::SearchHits>(db, instance.path());
    view = std::make_unique<views::ListView>(db, settings, op);
    view->hits = hits.get();
    search = std::make_unique<views::Search>(db, logs, op, *hits, *view);
    ASSERT_TRUE(run("E-mail", "sample", false, SearchKind::New));
    EXPECT_EQ(found(), (std::set<std::string>{"brown@sample.org"}));
    EXPECT_TRUE(op.boxes().empty());
}

TEST_P(SearchTest, GaugeInTwoHalves) {
    GaugeRecorder gauge;
    views::Search s(db, logs, gauge, *hits, *view);
    view->state.search = {"E-mail", "example", false};
    ASSERT_TRUE(s.btnSearchClick(SearchKind::New));
    EXPECT_EQ(gauge.steps, (std::vector<int>{0, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, -1}));
    EXPECT_EQ(found().size(), 3u);
    // Every slice together covers every entry, also Index values far apart.
    runSql("INSERT INTO mailist (\"Index\", \"Item\") VALUES (1000000, 'far@example.com')");
    ASSERT_TRUE(s.btnSearchClick(SearchKind::New));
    EXPECT_EQ(found().size(), 4u);
    view->state.search = {"E-mail", "far", false};
    ASSERT_TRUE(s.btnSearchClick(SearchKind::Within));
    EXPECT_EQ(found(), (std::set<std::string>{"far@example.com"}));
}
