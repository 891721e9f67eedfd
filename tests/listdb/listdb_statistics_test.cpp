// Statistics recording: the day an event counts on, today's total, the group rows, the weekly figures.
#include "core/dates.h"
#include "listdb/database.h"
#include "listdb/statistics.h"
#include "support/list_engines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv::listdb;
using orv::core::dateFromDayNumber;
using orv::core::dateText;
using orv::test::Engine;
using orv::test::TempDir;

namespace {

const long kToday = 46000; // 2025-12-09

std::string day(long n) {
    return dateText(dateFromDayNumber(n));
}

// An open database of fresh tables, with a fixed today.
struct StatsFixture : ::testing::Test {
    TempDir dir;
    Database db;
    Statistics stats{db};

    void SetUp() override {
        for (TableId t : kOpenOrder) {
            sqlite3 *c = openFileConnection(dir.file(tableDef(t).file), true);
            createTableIn(c, "main", t);
            exec(c, "PRAGMA journal_mode=WAL");
            closeConnection(c);
        }
        db.setFolder(dir.path());
        db.Opentables();
        db.EntryCount = 120;
        stats.setTodayProvider([] { return kToday; });
    }

    std::optional<DailyRow> row(long d) {
        for (auto &r : stats.dailyRows())
            if (r.Date == day(d))
                return r;
        return std::nullopt;
    }
    std::vector<std::pair<std::string, long long>> groupRows() {
        std::vector<std::pair<std::string, long long>> out;
        Statement q(db.handle(),
                    "SELECT Date || ' ' || Category, Count FROM mailsubs ORDER BY Date, Category");
        while (q.step())
            out.emplace_back(q.getText(0), q.getInt64(1));
        return out;
    }
};

// The same on either engine; what is read goes through the store.
struct StatsOnEngine : StatsFixture, ::testing::WithParamInterface<Engine> {
    void SetUp() override {
        StatsFixture::SetUp();
        orv::test::useEngine(db, GetParam());
    }
    std::vector<std::pair<std::string, long long>> groupRows() {
        std::vector<std::pair<std::string, long long>> out;
        for (const GroupDayRow &g : stats.groupRows())
            out.emplace_back(g.Date + " " + g.Category, g.Count);
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, StatsOnEngine, orv::test::kEngines, orv::test::engineName);

} // namespace

TEST(StatDay, DateTextRules) {
    struct Case {
        std::string text;
        long expected;
    } cases[] = {
        {day(kToday - 1) + " 23:10:00", kToday - 1}, // a message of yesterday
        {day(kToday - 400), kToday - 400},
        {day(kFirstStatDay), kFirstStatDay}, // 1981-04-24 itself counts on its day
        {day(kFirstStatDay - 1), kToday},    // before 1981-04-24
        {day(kToday + 1), kToday},           // in the future
        {"", kToday},
        {"not a date", kToday},
        {"2025-02-30", kToday},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statDayFor(c.text, kToday), c.expected) << c.text;
}

TEST_P(StatsOnEngine, PastDayKeepsNoTotalAndTodayGetsTheEntryCount) {
    stats.AddStatRecord(StatSubscribe, day(kToday - 1) + " 08:00:00", "news");
    auto y = row(kToday - 1);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->Subscribes, 1);
    EXPECT_EQ(y->Total, -1);
    EXPECT_FALSE(row(kToday));

    stats.AddStatRecord(StatBounce, day(kToday + 3)); // future: counts today
    db.EntryCount = 121;
    stats.AddStatRecord(StatUnsubscribe, "");
    auto t = row(kToday);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Bounces, 1);
    EXPECT_EQ(t->Unsubscribes, 1);
    EXPECT_EQ(t->Subscribes, 0);
    EXPECT_EQ(t->Total, 121); // the count at the last moment of the day

    // A later event on yesterday's row leaves its total alone.
    stats.AddStatRecord(StatUnsubscribe, day(kToday - 1));
    EXPECT_EQ(row(kToday - 1)->Total, -1);
    EXPECT_EQ(row(kToday - 1)->Unsubscribes, 1);
}

TEST_P(StatsOnEngine, TotalOnlyCodeCreatesTodaysRowWithZeroCounts) {
    stats.AddStatRecord(StatTotalOnly, "", "");
    auto t = row(kToday);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Subscribes + t->Unsubscribes + t->Bounces, 0);
    EXPECT_EQ(t->Total, 120);
    EXPECT_EQ(stats.weekly().figures(), WeeklyFigures{});
    EXPECT_EQ(stats.dailyRows().size(), 1u);
}

TEST_P(StatsOnEngine, GroupRowsOnlyForSubscribesWithAGroupIgnoringCase) {
    stats.AddStatRecord(StatSubscribe, "", "News");
    stats.AddStatRecord(StatSubscribe, "", "news");
    stats.AddStatRecord(StatSubscribe, "", "");       // daily row only
    stats.AddStatRecord(StatUnsubscribe, "", "news"); // not a subscribe
    stats.AddStatRecord(StatSubscribe, day(kToday - 2), "news");
    stats.AddStatRecord(StatSubscribe, "", "it's; DROP TABLE mailsubs; --");
    std::vector<std::pair<std::string, long long>> expected = {
        {day(kToday - 2) + " news", 1},
        {day(kToday) + " News", 2},
        {day(kToday) + " it's; DROP TABLE mailsubs; --", 1}};
    auto g = groupRows();
    std::sort(g.begin(), g.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g, expected);
    EXPECT_EQ(row(kToday)->Subscribes, 4);
}

TEST_P(StatsOnEngine, WeeklyFiguresFollowTheEventsOfTheLastSevenDays) {
    std::vector<WeeklyFigures> shown;
    stats.weekly().setListener([&](const WeeklyFigures &f) { shown.push_back(f); });
    stats.AddStatRecord(StatSubscribe, "", "a");
    stats.AddStatRecord(StatSubscribe, day(kToday - 6), "");
    stats.AddStatRecord(StatSubscribe, day(kToday - 7), ""); // counted on its day, not as recent
    stats.AddStatRecord(StatUnsubscribe, "");
    stats.AddStatRecord(StatBounce, "");
    stats.AddStatRecord(StatTotalOnly, "");
    EXPECT_EQ(stats.weekly().figures(), (WeeklyFigures{2, 1, 1, 0}));
    EXPECT_EQ(shown.size(), 6u); // every call redisplays
    EXPECT_EQ(row(kToday - 7)->Subscribes, 1);

    EXPECT_EQ(WeeklyStats::movementText(0), "0");
    EXPECT_EQ(WeeklyStats::movementText(5), "+5");
    EXPECT_EQ(WeeklyStats::movementText(-3), "-3");
}

TEST_F(StatsFixture, ErrorsAreSwallowed) {
    db.Closetables(); // no statistics table to write to
    EXPECT_NO_THROW(stats.AddStatRecord(StatSubscribe, "", "news"));
    EXPECT_EQ(stats.weekly().figures().subscribes, 0); // nothing counted when nothing was written
}

TEST_F(StatsFixture, RunsInsideACallersTransaction) {
    {
        Transaction tx(db.handle());
        stats.AddStatRecord(StatSubscribe, "", "news");
        stats.AddStatRecord(StatSubscribe, "", "news");
        tx.commit();
    }
    EXPECT_EQ(row(kToday)->Subscribes, 2);
    EXPECT_EQ(groupRows().at(0).second, 2);
}

TEST_F(StatsFixture, WithoutTheGroupTableDaysStillCount) {
    stats.AddStatRecord(StatSubscribe, "", "news"); // the statements made while every table is there
    exec(db.handle(), "DETACH mailsubs");           // as in an older database without the group table
    Statistics later{db};                           // statements made without it
    later.setTodayProvider([] { return kToday; });
    for (Statistics *s : {&stats, &later}) {
        s->AddStatRecord(StatUnsubscribe);           // needs no group row
        s->AddStatRecord(StatSubscribe, "", "news"); // fails at the group row: the day still counts it
        Transaction tx(db.handle());
        s->AddStatRecord(StatSubscribe, "", "news"); // the same inside a caller's transaction
        s->AddStatRecord(StatBounce);
        tx.commit();
    }
    EXPECT_EQ(row(kToday)->Subscribes, 5); // the subscribes did happen
    EXPECT_EQ(row(kToday)->Unsubscribes, 2);
    EXPECT_EQ(row(kToday)->Bounces, 2);
    EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 1); // no transaction left open
}

// Inside a caller's transaction a count needs no savepoint of its own: a day or group row that
// cannot be written undoes only itself, and the caller's earlier changes and its transaction stand.
TEST_F(StatsFixture, AFailingRowInsideACallersTransactionUndoesOnlyItself) {
    struct Case {
        const char *name;
        const char *refusedTable; // a trigger refuses new rows of this table
        long long subscribes;     // today's count after the commit (one subscribe before the failure)
        size_t groupRows;
    } cases[] = {
        {"group row refused", "mailsubs", 2, 0},
        {"day row refused", "mailstat", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(db.handle(), "DELETE FROM mailstat; DELETE FROM mailsubs");
        exec(db.handle(), std::string("CREATE TEMP TRIGGER refuse BEFORE INSERT ON ") + c.refusedTable +
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        {
            Transaction tx(db.handle());
            exec(db.handle(), "INSERT INTO mailist (Item, Category) VALUES ('kept@example.com', 'news')");
            stats.AddStatRecord(StatSubscribe, "", "news");    // a new day and group row: the one refused
            stats.AddStatRecord(StatSubscribe, "", "news");    // updates the day row when it was written
            ASSERT_EQ(sqlite3_get_autocommit(db.handle()), 0); // the caller's transaction is still open
            tx.commit();
        }
        exec(db.handle(), "DROP TRIGGER refuse");
        auto today = row(kToday);
        EXPECT_EQ(today ? today->Subscribes : 0, c.subscribes);
        EXPECT_EQ(groupRows().size(), c.groupRows);
        EXPECT_EQ(queryInt(db.handle(), "SELECT count(*) FROM mailist WHERE Item = 'kept@example.com'"),
                  std::optional<std::int64_t>(1));
        exec(db.handle(), "DELETE FROM mailist");
    }
}

// On PostgreSQL a failing statement ends the whole transaction: the count keeps the rule above (a
// failing row undoes only itself, alone or inside a caller's transaction) with savepoints.
TEST(StatsOnPostgres, AFailingRowUndoesOnlyItself) {
    Database db;
    db.EntryCount = 120;
    auto store = std::make_unique<PgListStore>(orv::test::newPostgresList(), orv::test::Postgres::password());
    PgConnection &c = store->connection();
    db.useStore(std::move(store));
    Statistics stats{db};
    stats.setTodayProvider([] { return kToday; });
    c.run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
          "$$ BEGIN RAISE EXCEPTION 'refused'; END $$");
    struct Case {
        const char *name;
        const char *refusedTable;
        bool callersTransaction;
        long long subscribes; // today's count after the two subscribes
    } cases[] = {
        {"group row refused, alone", "mailsubs", false, 2},
        {"group row refused, in a transaction", "mailsubs", true, 2},
        {"day row refused, alone", "mailstat", false, 0},
        {"day row refused, in a transaction", "mailstat", true, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c.run("DELETE FROM mailstat; DELETE FROM mailsubs; DELETE FROM mailist");
        c.run(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + k.refusedTable +
              " FOR EACH ROW EXECUTE FUNCTION refuse()");
        if (k.callersTransaction) {
            c.run("BEGIN");
            c.run("INSERT INTO mailist (\"Item\", \"Category\") VALUES ('kept@example.com', 'news')");
        }
        stats.AddStatRecord(StatSubscribe, "", "news");
        stats.AddStatRecord(StatSubscribe, "", "news");
        EXPECT_EQ(c.inTransaction(), k.callersTransaction);
        if (k.callersTransaction)
            c.run("COMMIT");
        c.run(std::string("DROP TRIGGER refuse ON ") + k.refusedTable);
        auto rows = stats.dailyRows();
        EXPECT_EQ(rows.empty() ? 0 : rows.at(0).Subscribes, k.subscribes);
        EXPECT_TRUE(stats.groupRows().empty());
        EXPECT_EQ(c.exec("SELECT count(*) FROM mailist").int64(0, 0), k.callersTransaction ? 1 : 0);
    }
}
