// Opening and creating another database through the application object, as both front ends do: the
// entry operations and the logs follow the open list, the recent list is read once and keeps both.
#include "app/application.h"
#include "listdb/entry_operations.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

TEST(Application, AnotherDatabaseBringsItsEntryOperationsAndLogFolder) {
    TempDir home;
    ScriptedOperator op;
    app::Application app(op, home.path());
    ASSERT_TRUE(app.loadSettings());
    EXPECT_EQ(app.entries, nullptr);
    auto add = [&](const std::string &address) {
        listdb::EntryRequest r;
        r.Email = address;
        app.entries->insertentry(r);
    };

    ASSERT_TRUE(app.createDatabase(home.path() + "A"));
    ASSERT_NE(app.entries, nullptr);
    EXPECT_EQ(app.logs.databaseFolder(), app.db.folder());
    add("a@example.com");
    ASSERT_TRUE(app.createDatabase(home.path() + "B"));
    EXPECT_EQ(app.db.folder(), home.path() + "B/");
    EXPECT_EQ(app.logs.databaseFolder(), home.path() + "B/");
    add("b@example.com");
    add("c@example.com");

    ASSERT_TRUE(app.openDatabase(home.path() + "A"));
    EXPECT_EQ(app.db.folder(), home.path() + "A/");
    EXPECT_EQ(app.logs.databaseFolder(), home.path() + "A/");
    EXPECT_EQ(app.db.countEntries(), 1);
    add("d@example.com"); // through the operations of the list now open
    EXPECT_EQ(app.db.countEntries(), 2);
    EXPECT_EQ(app.recent.folders().size(), 2u);
    EXPECT_EQ(app.recent.folders().front(), home.path() + "A/");
    op.verifyDone();

    // A folder that cannot be made (a file of that name) is refused with the reason.
    home.write("file", "");
    EXPECT_THROW(app.createDatabase(home.path() + "file"), std::exception);
}
