// Damaged table files: repaired on open under the "Repairing table" progress, every readable row
// rebuilt into a fresh file, the damaged file kept beside it.
#include "dbopen_fixture.h"

#include "listdb/repair.h"

#include <fstream>

using namespace orv;
using namespace orv::test;

namespace {
void overwrite(const std::string &file, long offset, const std::string &bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good());
}

std::int64_t count(const std::string &file, const std::string &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}
} // namespace

TEST(ListdbRepair, DamagedHeaderIsRepairedOnOpen) {
    DbHome h;
    h.logs.setMaintainLog(true);
    h.op.expect(BoxKind::Information, Buttons::YesNo,
                "A database cannot be located in the directory, " + h.dbFolder() +
                    ". Do you want to create a database here?",
                Answer::Yes);
    listdb::OpenDatabase(h.db, h.ctx, "");
    ASSERT_TRUE(h.db.DatabaseOpen);
    listdb::exec(h.db.handle(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                 "INSERT INTO mailist (Item, Category, Name) SELECT 'user' || i || '@example.com', "
                 "'news', 'Name ' || i FROM n");
    h.db.Closetables();
    overwrite(h.dbFolder() + "mailist.DAT", 0, "this is no header");

    listdb::Database db;
    listdb::OpenDatabase(db, h.ctx, "");
    h.op.verifyDone();
    ASSERT_TRUE(db.DatabaseOpen);
    EXPECT_EQ(db.countEntries(), 3000);
    EXPECT_EQ(queryText(db, "SELECT Name FROM mailist WHERE Item = 'USER2999@example.com'"), "Name 2999");
    EXPECT_TRUE(h.home.exists("DB/mailist.DAT.damaged"));
    EXPECT_NE(std::find(h.op.progressMessages.begin(), h.op.progressMessages.end(), "Repairing table"),
              h.op.progressMessages.end());
    EXPECT_FALSE(h.op.progressOpen);
    auto log = h.home.read("DB/log.txt");
    EXPECT_NE(log.find("Repair of mailist.DAT: "), std::string::npos) << log;
}

TEST(ListdbRepair, RebuildKeepsEveryReadableRow) {
    TempDir d;
    const std::string file = d.file("mailist.DAT");
    // A plain table: every page after the root is one of its own.
    sqlOnFile(file,
              "PRAGMA page_size=4096; CREATE TABLE mailist (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, "
              "Item TEXT COLLATE NOCASE, Category TEXT, Comments TEXT);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000) "
              "INSERT INTO mailist (Item, Category, Comments) SELECT 'user' || i || '@example.com', "
              "'news', printf('%.60c', 'x') FROM n;");
    const std::int64_t pages = count(file, "PRAGMA page_count");
    ASSERT_GT(pages, 60);
    overwrite(file, 4096 * (pages / 2), std::string(4096, '\x7f')); // one leaf in the middle

    std::vector<std::string> log;
    std::vector<int> percents;
    auto r = listdb::RepairTableFile(
        file, listdb::TableId::Entries, [&](int p) { percents.push_back(p); },
        [&](const std::string &m) { log.push_back(m); });
    EXPECT_TRUE(r.damaged);
    EXPECT_GE(r.unreadableStretches, 1);
    EXPECT_LT(r.rowsKept, 5000);
    EXPECT_GT(r.rowsKept, 4800);
    EXPECT_EQ(count(file, "SELECT count(*) FROM mailist"), r.rowsKept);
    EXPECT_EQ(count(file, "SELECT max(\"Index\") FROM mailist"), 5000); // rows behind the damage are back
    EXPECT_EQ(count(file, "SELECT count(*) FROM mailist WHERE Item = 'USER1@EXAMPLE.COM'"), 1);
    EXPECT_EQ(count(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_EQ(r.damagedCopy, file + ".damaged");
    EXPECT_TRUE(d.exists("mailist.DAT.damaged"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(percents.back(), 100);

    // A sound file is left as it is.
    auto again = listdb::RepairTableFile(file, listdb::TableId::Entries);
    EXPECT_FALSE(again.damaged);
    EXPECT_FALSE(d.exists("mailist.DAT.damaged2"));
}
