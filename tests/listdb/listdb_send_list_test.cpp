// The send list of a sending: numbered file names, one address once whatever its letter case,
// exclusive use, freeing with and without deleting.
#include "dbopen_fixture.h"

#include "listdb/create_tables.h"
#include "listdb/send_list.h"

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
