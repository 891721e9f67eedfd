// Older layouts of the entries table are upgraded step by step with their questions and messages,
// and no row is lost, whether the steps succeed, fail or are declined.
#include "dbopen_fixture.h"

#include "listdb/upgrade.h"

using namespace orv;
using namespace orv::test;

namespace {
// Each step shows this before it runs. The v1.1 and v2.0 steps show it with an OK button, and the
// v4.0 step with OK and Cancel.
const std::string kWait =
    "This process may take several minutes on a large database, during which you will see "
    "nothing in the taskbar.  Please wait until you are advised that the process is "
    "complete!  Do not run Orvantis again!";
// The v1.1 and v2.0 questions differ in more than the version: kV20 has no full stop after
// "required" and two spaces before "This". So each is written out in full.
const std::string kV11 =
    "ORV will now check that your database has all the required fields for v1.1 compatiblity "
    "and will add any fields that are required.\n\nThis could cause all of the contents of "
    "your mailing list database to be lost.  Are you sure you want to continue?\n\nIf you "
    "have not backed up your database then click 'No'!";
const std::string kV20 =
    "ORV will now check that your database has all the required fields for v2.0 compatiblity "
    "and will add any fields that are required\n\n  This could cause all of the contents of "
    "your mailing list database to be lost.  Are you sure you want to continue?\n\nIf you "
    "have not backed up your database then click 'No'!";
const std::string kV40 =
    "ORV will now check that your database has all the required fields for v4.0 compatiblity "
    "and will add any fields that are required.\n\nThere is the possibility that this process "
    "could corrupt your database.  Are you sure you want to continue?\n\nIf you have not "
    "backed up your database then click 'No'!";

// An older entries table. create and rows are run as SQL on mailist.DAT. hasIndex means the
// "Index" key column exists, so the v1.1 step is not asked. hasSendRights means the v2.0 fields
// exist, so that step is not asked.
struct Layout {
    const char *name;
    const char *create;
    const char *rows;
    bool hasIndex, hasSendRights;
};

// Every layout holds the same three entries. One has a NULL comment and one a comment over eighty
// characters, so the upgrade must carry both unchanged.
const Layout kLayouts[] = {
    {"v1.0", "CREATE TABLE mailist (Item TEXT, Category TEXT, Bounces INTEGER, Comments TEXT)",
     "INSERT INTO mailist VALUES ('ann@example.com','news',2,'first'),('Bob@Example.com','sales',0,NULL),"
     "('cy@example.org','news',1,'a comment much longer than eighty characters "
     "......................................')",
     false, false},
    {"v1.1",
     "CREATE TABLE mailist (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, Item TEXT, Category TEXT, Bounces "
     "INTEGER, "
     "Comments TEXT)",
     "INSERT INTO mailist VALUES (5,'ann@example.com','news',2,'first'),(9,'Bob@Example.com','sales',0,NULL),"
     "(12,'cy@example.org','news',1,'a comment much longer than eighty characters "
     "......................................')",
     true, false},
    {"v2.0",
     "CREATE TABLE mailist (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, Item TEXT, Category TEXT, Bounces "
     "INTEGER, "
     "Comments TEXT, Name TEXT, Salutation TEXT, SendRights INTEGER)",
     "INSERT INTO mailist VALUES (5,'ann@example.com','news',2,'first','Ann Lee','Ann',1),"
     "(9,'Bob@Example.com','sales',0,NULL,'Bob','Bob',0),"
     "(12,'cy@example.org','news',1,'a comment much longer than eighty characters "
     "......................................',"
     "NULL,NULL,1)",
     true, true},
};

// The first confirmation of an upgrade, naming the folder being opened.
std::string upgradeQuestion(const std::string &folder) {
    return "The folder, " + folder +
           ", appears to contain an older Orvantis database.  This will be upgraded to v4 "
           "format.";
}

// Joins each row as Index,Item,Category,Bounces,Comments,SendRights in key order, separated by
// '|'. A NULL comment becomes '-'. A NULL in any other of these fields makes the whole row NULL,
// which group_concat skips, so such a row would drop out of the text.
std::string rowsOf(listdb::Database &db) {
    return queryText(
        db, "SELECT group_concat(r, '|') FROM (SELECT \"Index\" || ',' || Item || ',' || Category || ',' "
            "|| Bounces || ',' || ifnull(Comments,'-') || ',' || SendRights AS r FROM mailist "
            "ORDER BY \"Index\")");
}
} // namespace

TEST(ListdbUpgrade, EachOlderLayoutUpgradesWithItsRowsIntact) {
    // A fresh home for each layout, so files from one layout never meet the next.
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.name);
        DbHome h;
        std::filesystem::create_directories(h.dbFolder());
        sqlOnFile(h.dbFolder() + "mailist.DAT", std::string(l.create) + ";" + l.rows);
        // An older statistics table without the day's total.
        sqlOnFile(h.dbFolder() + "mailstat.DAT",
                  "CREATE TABLE mailstat (Date TEXT NOT NULL PRIMARY KEY, Subscribes "
                  "INTEGER, Unsubscribes INTEGER, Bounces INTEGER, Notes TEXT);"
                  "INSERT INTO mailstat VALUES ('2003-05-01',3,1,0,'busy day')");

        // The boxes are scripted in the order they must appear. verifyDone below checks that every
        // one of them was shown.
        h.op.expect(BoxKind::Confirmation, Buttons::OkCancel, upgradeQuestion(h.dbFolder()), Answer::Ok);
        // Only the v1.0 layout lacks the key column, so only it is asked the v1.1 step.
        if (!l.hasIndex) {
            h.op.expect(BoxKind::Warning, Buttons::YesNo, kV11, Answer::Yes);
            h.op.expect(BoxKind::Information, Buttons::Ok, kWait, Answer::Ok);
            h.op.expect(BoxKind::Information, Buttons::Ok, "Table Upgraded to v1.1!", Answer::Ok);
        }
        // Layouts without SendRights (v1.0, v1.1) go through the v2.0 step as well.
        if (!l.hasSendRights) {
            h.op.expect(BoxKind::Warning, Buttons::YesNo, kV20, Answer::Yes);
            h.op.expect(BoxKind::Information, Buttons::Ok, kWait, Answer::Ok);
            h.op.expect(BoxKind::Information, Buttons::Ok, "Table Upgraded!", Answer::Ok);
        }
        // The v4.0 step is asked for every layout, whatever steps came before.
        h.op.expect(BoxKind::Warning, Buttons::YesNo, kV40, Answer::Yes);
        h.op.expect(BoxKind::Information, Buttons::OkCancel, kWait, Answer::Ok);
        h.op.expect(BoxKind::Information, Buttons::Ok, "Table Upgraded!", Answer::Ok);
        listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
        h.op.verifyDone();
        ASSERT_TRUE(h.db.DatabaseOpen);

        const std::string longComment =
            "a comment much longer than eighty characters ......................................";
        // A layout with keys keeps 5, 9 and 12. Bob's SendRights stays 0 only where the layout
        // already had that field; otherwise the v2.0 step leaves every row with 1. Without keys,
        // rows get 1, 2 and 3 in insertion order.
        if (l.hasIndex)
            EXPECT_EQ(rowsOf(h.db), "5,ann@example.com,news,2,first,1|9,Bob@Example.com,sales,0,-," +
                                        std::string(l.hasSendRights ? "0" : "1") +
                                        "|12,cy@example.org,news,1," + longComment + ",1");
        else
            EXPECT_EQ(rowsOf(h.db),
                      "1,ann@example.com,news,2,first,1|2,Bob@Example.com,sales,0,-,1|3,cy@example.org,"
                      "news,1," +
                          longComment + ",1");
        // The old statistics row keeps its fields and gains a Total that is NULL, shown as '-'.
        EXPECT_EQ(
            queryText(h.db,
                      "SELECT Date || ',' || Subscribes || ',' || Notes || ',' || ifnull(Total,'-') FROM "
                      "mailstat"),
            "2003-05-01,3,busy day,-");
        // New rows get keys after the old ones; the new fields are there.
        listdb::exec(h.db.handle(), "INSERT INTO mailist (Item, Surname) VALUES ('new@example.com', 'Doe')");
        // AUTOINCREMENT continues after the highest kept key: 12 + 1 = 13 with old keys, 3 + 1 = 4
        // without.
        EXPECT_EQ(queryText(h.db, "SELECT \"Index\" FROM mailist WHERE Item='new@example.com'"),
                  l.hasIndex ? "13" : "4");
        // The v4.0 step leaves a copy of the entries file from before it ran, and creates the
        // group table's file.
        EXPECT_TRUE(h.home.exists("DB/mailist before v4.0 upgrade.DAT"));
        EXPECT_TRUE(h.home.exists("DB/mailsubs.DAT"));
    }
}

TEST(ListdbUpgrade, AFailedStepKeepsEveryRowAndTheSecondOpenShowsTheError) {
    DbHome h;
    std::filesystem::create_directories(h.dbFolder());
    // The v2.0 layout already has both older steps' fields, so only the v4.0 step is asked.
    sqlOnFile(h.dbFolder() + "mailist.DAT", std::string(kLayouts[2].create) + ";" + kLayouts[2].rows);
    // Two rows of one day: the current key on Date cannot take them, so the v4.0 step fails.
    sqlOnFile(h.dbFolder() + "mailstat.DAT",
              "CREATE TABLE mailstat (Date TEXT, Subscribes INTEGER, Unsubscribes "
              "INTEGER, Bounces INTEGER, Notes TEXT);"
              "INSERT INTO mailstat VALUES ('2003-05-01',3,1,0,'a'),"
              "('2003-05-01',1,0,0,'b')");
    h.op.expect(BoxKind::Confirmation, Buttons::OkCancel, upgradeQuestion(h.dbFolder()), Answer::Ok);
    h.op.expect(BoxKind::Warning, Buttons::YesNo, kV40, Answer::Yes);
    h.op.expect(BoxKind::Information, Buttons::OkCancel, kWait, Answer::Ok);
    // After the failure this warning follows the wait box, and then the open throws.
    h.op.expect(
        BoxKind::Warning, Buttons::Ok,
        "Upgrade to v4.0 was not completed.  It is now recommended that you do an Optimize and Repair using "
        "Edit|Other|Optimize Database.",
        Answer::Ok);
    EXPECT_THROW(listdb::OpenDatabase(h.db, h.ctx, h.dbFolder()), std::runtime_error);
    h.op.verifyDone();
    EXPECT_FALSE(h.db.DatabaseOpen);
    // The database did not open, so the statistics file is read directly to check that both rows
    // of the day are still there.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open((h.dbFolder() + "mailstat.DAT").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT group_concat(Notes) FROM mailstat", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), "a,b");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST(ListdbUpgrade, DecliningEveryStepChangesNothing) {
    DbHome h;
    std::filesystem::create_directories(h.dbFolder());
    // The v1.0 layout makes all three steps ask; each question is answered No.
    sqlOnFile(h.dbFolder() + "mailist.DAT", std::string(kLayouts[0].create) + ";" + kLayouts[0].rows);
    h.op.expect(BoxKind::Confirmation, Buttons::OkCancel, upgradeQuestion(h.dbFolder()), Answer::Ok);
    h.op.expect(BoxKind::Warning, Buttons::YesNo, kV11, Answer::No);
    h.op.expect(BoxKind::Warning, Buttons::YesNo, kV20, Answer::No);
    h.op.expect(BoxKind::Warning, Buttons::YesNo, kV40, Answer::No);
    // Declining every step throws. The entries table keeps exactly its four v1.0 fields.
    EXPECT_THROW(listdb::OpenDatabase(h.db, h.ctx, h.dbFolder()), std::runtime_error);
    h.op.verifyDone();
    EXPECT_EQ(listdb::entriesTableFields(h.dbFolder()),
              (std::vector<std::string>{"Item", "Category", "Bounces", "Comments"}));

    // Cancel to the upgrade question: nothing asked further, nothing opened.
    h.op.expect(BoxKind::Confirmation, Buttons::OkCancel, upgradeQuestion(h.dbFolder()), Answer::Cancel);
    // After Cancel the open returns without throwing, but the database stays closed.
    listdb::OpenDatabase(h.db, h.ctx, h.dbFolder());
    h.op.verifyDone();
    EXPECT_FALSE(h.db.DatabaseOpen);
}
