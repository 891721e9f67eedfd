// The send list of a sending: numbered file names, one address once whatever its letter case,
// exclusive use, freeing with and without deleting, marks that outlive a killed program.
#include "dbopen_fixture.h"

#include "listdb/create_tables.h"
#include "listdb/send_list.h"
#include "listdb/sql.h"

using namespace orv;
using namespace orv::test;

namespace {
struct OpenHome : DbHome {
    OpenHome() {
        std::filesystem::create_directories(dbFolder());
        listdb::CreateTables(dbFolder(), listdb::TableChoice::All);
        listdb::OpenDatabase(db, ctx, dbFolder());
    }
};
} // namespace

TEST(ListdbSendList, TwoSendListsGetTwoNames) {
    OpenHome h;
    ASSERT_TRUE(h.db.DatabaseOpen);
    ASSERT_TRUE(listdb::CreateSendMailTable(h.db, h.op));
    EXPECT_EQ(h.db.sendListFile(), h.dbFolder() + "SendMail.dat");

    // A second program (or a kept scheduled list) while the first exists.
    listdb::Database second;
    second.setFolder(h.dbFolder());
    ASSERT_TRUE(listdb::CreateSendMailTable(second, h.op));
    EXPECT_EQ(second.sendListFile(), h.dbFolder() + "SendMail_2.dat");
    EXPECT_EQ(listdb::freeSendListName(h.dbFolder()), h.dbFolder() + "SendMail_3.dat");

    // Freeing without deleting keeps the file (a scheduled sending), with deleting removes it.
    listdb::FreeSendMailTable(second, false);
    EXPECT_TRUE(h.home.exists("DB/SendMail_2.dat"));
    listdb::FreeSendMailTable(h.db, true);
    EXPECT_FALSE(h.home.exists("DB/SendMail.dat"));
    EXPECT_EQ(listdb::freeSendListName(h.dbFolder()), h.dbFolder() + "SendMail.dat");

    // The kept list opens again under its name with its rows.
    ASSERT_TRUE(listdb::CreateSendMailTable(h.db, h.op, h.dbFolder() + "SendMail_2.dat"));
    EXPECT_EQ(queryText(h.db, "SELECT count(*) FROM sendlist"), "0");
    h.op.verifyDone();
}

TEST(ListdbSendList, SameAddressInTwoLetterCasesEntersOnce) {
    OpenHome h;
    ASSERT_TRUE(listdb::CreateSendMailTable(h.db, h.op));
    listdb::Statement add(h.db.handle(), "INSERT OR IGNORE INTO sendlist (Item, Name) VALUES (?, ?)");
    for (const char *a : {"Ann@Example.com", "ann@example.COM", "bob@example.com"}) {
        add.reset();
        add.bindAll(a, "x").run();
    }
    EXPECT_EQ(queryText(h.db, "SELECT count(*) || ',' || min(Item) || ',' || sum(Sent) FROM sendlist"),
              "2,Ann@Example.com,0");
    listdb::Statement plain(h.db.handle(), "INSERT INTO sendlist (Item) VALUES ('BOB@example.com')");
    EXPECT_THROW(plain.run(), listdb::SqlError);
}

TEST(ListdbSendList, MissingListFileIsReported) {
    OpenHome h;
    h.op.expect(BoxKind::Warning, Buttons::Ok,
                "An error was encountered creating your temporary tables: ", Answer::Ok, true);
    EXPECT_FALSE(listdb::CreateSendMailTable(h.db, h.op, h.dbFolder() + "SendMail_9.dat"));
    h.op.verifyDone();
    EXPECT_FALSE(h.db.sendListOpen());
}

// During a sending the marks commit through the list's write-ahead log: what was committed is in
// the list's files at once, so a program killed before it closes the list leaves the marks behind.
TEST(ListdbSendList, MarksCommittedThroughTheLogOutliveTheProgram) {
    OpenHome h;
    ASSERT_TRUE(listdb::CreateSendMailTable(h.db, h.op));
    listdb::exec(h.db.handle(), "INSERT INTO sendlist (Item) VALUES ('a@example.com'), ('b@example.com'), "
                                "('c@example.com')");
    h.db.sendListForMarks();
    EXPECT_EQ(queryText(h.db, "PRAGMA sendlist.journal_mode"), "wal");
    {
        listdb::Transaction t(h.db.handle());
        listdb::exec(h.db.handle(), "UPDATE sendlist SET Sent = 1 WHERE Item <> 'b@example.com'");
        t.commit();
    }
    // The files as a killed program leaves them: the list still open, its log not yet folded in.
    const std::string file = h.db.sendListFile(), copy = h.dbFolder() + "SendMail_7.dat";
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
    std::filesystem::copy_file(file, copy);
    std::filesystem::copy_file(file + "-wal", copy + "-wal");

    listdb::Database next;
    next.setFolder(h.dbFolder());
    ASSERT_TRUE(listdb::CreateSendMailTable(next, h.op, copy));
    EXPECT_EQ(queryText(next, "SELECT group_concat(Item) FROM sendlist WHERE Sent = 1"),
              "a@example.com,c@example.com");
    listdb::FreeSendMailTable(next, true);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    h.op.verifyDone();
}
