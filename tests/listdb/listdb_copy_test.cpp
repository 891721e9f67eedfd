// Copying a whole list between the engines: every table's rows (odd values included) and the side
// data arrive unchanged and give the same checksum on both, Index numbers carry on after the copy,
// a target holding a list is refused unless replaced, and a value the target refuses leaves it empty.
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/list_copy.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include "core/progress.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

// A database folder opened on its table files.
struct FolderList {
    TempDir dir;
    listdb::Database db;
    FolderList() {
        listdb::CreateTables(dir.path(), listdb::TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
    }
    void sql(const std::string &text) { listdb::exec(db.handle(), text); }
};

// Every row of every table, in the shared form.
std::vector<std::vector<listdb::TableRow>> allRows(listdb::ListStore &s) {
    std::vector<std::vector<listdb::TableRow>> out;
    for (listdb::TableId t : listdb::kOpenOrder) {
        out.emplace_back();
        s.readTableRows(t, [&](const listdb::TableRow &r) { out.back().push_back(r); });
    }
    return out;
}

struct ListCopy : ::testing::Test {
    ScriptedOperator op;
    core::Progress progress{op};
    FolderList source;

    // A list with a gap in its numbers and the values that need care: NULLs, tabs, line breaks and
    // backslashes in texts, non-ASCII text, booleans stored as -1, an empty date, a date-time
    // without its time, binary data.
    void SetUp() override {
        source.sql(
            "INSERT INTO mailist (\"Index\", Item, Category, Bounces, Comments, Name, SendRights, "
            "LastBounce, "
            "Status, NewUser, Tagged, InsertDate) VALUES "
            "(3, 'ann@example.com', 'news', 2, 'line one\nline two\twith tab \\ slash', 'Änne Ström', -1, "
            "'2026-11-02', -1, 1, 0, '2026-12-01 10:20:30'),"
            "(7, 'bob@example.org', 'Sales', 0, NULL, '', 0, '', 0, NULL, 1, '2026-12-02'),"
            "(8, 'carl@example.net', NULL, NULL, 'plain', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        source.sql("INSERT INTO mailstat VALUES ('2026-12-01', 3, 1, 0, 'note\nhere', 12), "
                   "('2026-12-02', 1, NULL, 2, NULL, NULL)");
        source.sql("INSERT INTO mailsubs (Date, Category, Count) VALUES ('2026-12-01', 'news', 2), "
                   "('2026-12-01', 'Sales', 1)");
        source.sql("INSERT INTO maillog (Date, Recipients, RecipientCount, Subject, Body, IsHTML) VALUES "
                   "('2026-12-03', 'news', 2, 'Winter letter', '<p>Hello</p>', 1)");
        source.sql("INSERT INTO mailschd (BatchName, StartDate, NextSend, Frequency, Subject, SendTable, "
                   "HTML, SendTableFile) VALUES ('weekly', '2026-12-04 08:00:00', '2026-12-11 08:00:00', "
                   "7, 'Weekly', x'00ff0a5c09', 0, 'send1.dat')");
        source.db.store().writeSideData({{"Default", "news", "Sales"}, "Members"});
    }
};

TEST_F(ListCopy, FolderToServerAndBackKeepsEveryRowAndTheChecksum) {
    const std::string before = listdb::listChecksum(source.db.store());
    listdb::PgListStore server(newPostgresList(), Postgres::password());
    listdb::ListCopyResult there = listdb::copyList(source.db.store(), server, false, progress);
    EXPECT_EQ(there.checksum, before);
    EXPECT_EQ(listdb::listChecksum(server), before);
    EXPECT_EQ(there.rows,
              (std::vector<std::pair<std::string, std::int64_t>>{
                  {"mailist", 3}, {"mailstat", 2}, {"maillog", 1}, {"mailsubs", 2}, {"mailschd", 1}}));
    EXPECT_EQ(there.name, "Members");
    EXPECT_EQ(server.readSideData(), (listdb::ListSideData{{"Default", "news", "Sales"}, "Members"}));

    FolderList back;
    listdb::ListCopyResult home = listdb::copyList(server, back.db.store(), false, progress);
    EXPECT_EQ(home.checksum, before);
    EXPECT_EQ(allRows(back.db.store()), allRows(source.db.store()));
    EXPECT_EQ(back.db.store().readSideData(), source.db.store().readSideData());
    EXPECT_EQ(listdb::ReadDBInfo(back.dir.path()).Records, 3);

    // Canonical forms: -1 reads as true, the empty date as none, the bare date at midnight.
    auto rows = allRows(server)[0];
    EXPECT_EQ(rows[0][7], "1");
    EXPECT_EQ(rows[1][15], std::nullopt);
    EXPECT_EQ(rows[1][21], "2026-12-02 00:00:00");

    // New entries follow the copied numbers on both engines.
    for (listdb::ListStore *s : {static_cast<listdb::ListStore *>(&server), &back.db.store()}) {
        s->insertEntry("dan@example.com", "news", "", "", {}, true, "2026-12-13 10:00:00");
        EXPECT_EQ(s->findEntry("dan@example.com", nullptr), 9) << s->engine();
    }
}

TEST_F(ListCopy, RefusesATargetHoldingAListUnlessReplacing) {
    listdb::PgListStore server(newPostgresList(), Postgres::password());
    server.insertEntry("old@example.com", "news", "", "", {}, true, "2026-12-13 10:00:00");
    const std::string held = listdb::listChecksum(server);

    EXPECT_THROW(listdb::copyList(source.db.store(), server, false, progress), listdb::ListCopyError);
    EXPECT_EQ(listdb::listChecksum(server), held);

    listdb::ListCopyResult r = listdb::copyList(source.db.store(), server, true, progress);
    EXPECT_EQ(r.checksum, listdb::listChecksum(source.db.store()));
    EXPECT_EQ(listdb::listChecksum(server), r.checksum);
    EXPECT_FALSE(server.findEntry("old@example.com", nullptr));

    // Folder to folder the same way.
    FolderList other;
    other.sql("INSERT INTO mailstat (Date, Subscribes) VALUES ('2020-01-01', 1)");
    EXPECT_THROW(listdb::copyList(source.db.store(), other.db.store(), false, progress),
                 listdb::ListCopyError);
    EXPECT_EQ(other.db.store().tableRowCount(listdb::TableId::Stats), 1);
    EXPECT_EQ(listdb::copyList(source.db.store(), other.db.store(), true, progress).checksum, r.checksum);
}

TEST_F(ListCopy, AValueTheServerRefusesLeavesTheTargetEmpty) {
    source.sql("INSERT INTO mailist (Item, LastBounce) VALUES ('eve@example.com', 'last Tuesday')");
    listdb::PgListStore server(newPostgresList(), Postgres::password());
    EXPECT_THROW(listdb::copyList(source.db.store(), server, false, progress), listdb::PgError);
    EXPECT_EQ(listdb::listRowCount(server), 0);
    EXPECT_EQ(server.readSideData().groups.size(), 0u);
}

} // namespace
