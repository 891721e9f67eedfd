// Another program's changes to a list on PostgreSQL: what it commits to the entries, the statistics
// and the schedules is reported once per part, this program's own writes never, and a connection
// lost meanwhile (a backend ended, the server restarted) reports every part once it is back.
#include "listdb/pg_list_store.h"
#include "support/list_engines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace orv::listdb;
using orv::test::newPostgresList;
using orv::test::Postgres;
using orv::test::sharedPostgres;

namespace {

// The other program's commits reach this one asynchronously: looks are taken until `until` holds
// for what was seen so far (or 10 s passed), and everything seen is returned.
OutsideChanges lookUntil(ListStore &store, const std::function<bool(const OutsideChanges &)> &until) {
    OutsideChanges seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!until(seen) && std::chrono::steady_clock::now() < deadline) {
        const OutsideChanges now = store.outsideChanges();
        seen.entries |= now.entries;
        seen.figures |= now.figures;
        seen.schedules |= now.schedules;
        if (!until(seen))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

ScheduleRow aSchedule(const std::string &subject) {
    ScheduleRow row;
    row.batchName = subject;
    row.subject = subject;
    row.startDate = row.nextSend = "2099-01-01 10:00:00";
    return row;
}

void addEntry(ListStore &store, const std::string &address) {
    auto request = store.beginRequest();
    store.insertEntry(address, "Default", "", "", {}, true, "2026-12-14 10:00:00");
    request->commit();
}

class PgWatch : public ::testing::Test {
protected:
    std::string uri = newPostgresList();
    PgListStore ours{uri, Postgres::password()};
    PgListStore theirs{uri, Postgres::password()};
};

TEST_F(PgWatch, EachPartAnotherProgramCommitsIsReportedOnceAndOwnWritesNever) {
    EXPECT_FALSE(ours.outsideChanges().any()); // the first look is the start

    addEntry(theirs, "ann@example.com");
    OutsideChanges seen = lookUntil(ours, [](const OutsideChanges &c) { return c.entries; });
    EXPECT_TRUE(seen.entries);
    EXPECT_FALSE(seen.figures || seen.schedules);

    theirs.addStatCounts({"2026-12-14", 1, 0, 0, std::nullopt, {{"Default", 1}}});
    seen = lookUntil(ours, [](const OutsideChanges &c) { return c.figures; });
    EXPECT_TRUE(seen.figures);
    EXPECT_FALSE(seen.entries || seen.schedules); // the entry was reported once

    theirs.storeScheduleRow(aSchedule("Theirs"));
    seen = lookUntil(ours, [](const OutsideChanges &c) { return c.schedules; });
    EXPECT_TRUE(seen.schedules);
    EXPECT_FALSE(seen.entries || seen.figures);

    // This program's own writes of every part: its mark moves, its looks stay quiet. The other
    // program's last schedule, committed after them, shows that they had arrived and were left out.
    const std::int64_t before = ours.ownWrites();
    addEntry(ours, "bob@example.com");
    ours.addStatCounts({"2026-12-14", 1, 0, 0, std::nullopt, {{"Default", 1}}});
    ours.storeScheduleRow(aSchedule("Ours"));
    const std::int64_t after = ours.ownWrites();
    EXPECT_GT(after, before);
    ours.countEntries(""); // a read is no write
    EXPECT_EQ(ours.ownWrites(), after);
    theirs.storeScheduleRow(aSchedule("Theirs again"));
    seen = lookUntil(ours, [](const OutsideChanges &c) { return c.schedules; });
    EXPECT_TRUE(seen.schedules);
    EXPECT_FALSE(seen.entries || seen.figures);
    EXPECT_EQ(ours.ownWrites(), after); // another program's write is not ours
}

TEST_F(PgWatch, ALostConnectionReportsEveryPartOnceItIsBackAndNeverThrows) {
    Postgres &pg = sharedPostgres();
    EXPECT_FALSE(ours.outsideChanges().any());
    const auto everything = [](const OutsideChanges &c) { return c.entries && c.figures && c.schedules; };

    // The server ends this program's session (an administrator, a fail-over).
    const int backend = theirs.connection()
                            .exec("SELECT pid FROM pg_stat_activity WHERE pid <> "
                                  "pg_backend_pid() AND datname = current_database() "
                                  "AND application_name = 'orvantis'")
                            .int64(0, 0);
    ASSERT_GT(backend, 0);
    theirs.connection().exec("SELECT pg_terminate_backend($1)", {pgValue(backend)});
    EXPECT_TRUE(everything(lookUntil(ours, everything)));
    EXPECT_FALSE(ours.outsideChanges().any()); // once
    addEntry(theirs, "ann@example.com");       // and listened to again on the new connection
    EXPECT_TRUE(lookUntil(ours, [](const OutsideChanges &c) { return c.entries; }).entries);

    // The server stopped: looks report nothing (and do not throw) until it is back.
    pg.stop();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ours.outsideChanges().any());
    pg.start();
    EXPECT_TRUE(everything(lookUntil(ours, everything)));
    EXPECT_FALSE(ours.outsideChanges().any());
}

} // namespace
