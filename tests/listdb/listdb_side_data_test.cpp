// The database's side data on either engine: two programs that change the group list at once both
// keep their change (one adds, the other removes), and the name and entry count one program saves are
// what the other reads when it opens the list.
#include "listdb/create_tables.h"
#include "listdb/open_database.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;
using namespace orv::test;

namespace {

// One program: its own home (settings, secrets, logs) on the shared list.
struct Program {
    TempDir home;
    ScriptedOperator op;
    core::Progress progress{op};
    core::Settings settings{home.path(), home.path() + "Config/"};
    core::Logs logs;
    listdb::Database db;
    listdb::Services ctx{op, progress, &settings, &logs};

    explicit Program(const std::string &stored) {
        std::filesystem::create_directories(home.path() + "Config");
        logs.setAppPath(home.path());
        listdb::OpenDatabase(db, ctx, stored);
    }
};

class SideData : public ::testing::TestWithParam<Engine> {
protected:
    // The shared list: a folder with a database, or a list on the test server (the password in the
    // URI, which each home keeps with its secrets).
    std::string sharedList() {
        if (GetParam() == Engine::PostgreSQL) {
            const std::string uri = newPostgresList();
            return sharedPostgres().uriWithPassword(uri.substr(uri.rfind('/') + 1));
        }
        listdb::CreateTables(folder_.path(), listdb::TableChoice::All);
        return folder_.path();
    }

private:
    TempDir folder_;
};

TEST_P(SideData, GroupChangesOfTwoProgramsAreMerged) {
    const std::string list = sharedList();
    Program first(list);
    ASSERT_TRUE(first.db.DatabaseOpen);
    first.settings.Cats = {"news", "sport"};
    listdb::SaveDatabase(first.db, first.ctx);

    // Both read the list, then each changes it and saves, the second without reading again.
    Program adds(list), removes(list);
    ASSERT_EQ(adds.settings.Cats, (std::vector<std::string>{"news", "sport"}));
    adds.settings.Cats.push_back("weather");
    removes.settings.Cats = {"sport"};
    listdb::SaveDatabase(adds.db, adds.ctx);
    listdb::SaveDatabase(removes.db, removes.ctx);

    EXPECT_EQ(removes.settings.Cats, (std::vector<std::string>{"sport", "weather"}));
    Program reader(list);
    EXPECT_EQ(reader.settings.Cats, (std::vector<std::string>{"sport", "weather"}));
}

TEST_P(SideData, NameAndCountReachTheOtherProgram) {
    const std::string list = sharedList();
    {
        Program writer(list);
        writer.db.DatabaseName = "Team list";
        writer.db.EntryCount = 42;
        listdb::SaveDatabase(writer.db, writer.ctx);
    }
    Program reader(list);
    EXPECT_EQ(reader.db.DatabaseName, "Team list");
    EXPECT_EQ(reader.db.EntryCount, 42);
    // A list whose groups were all removed stays without groups.
    reader.settings.Cats.clear();
    listdb::SaveDatabase(reader.db, reader.ctx);
    Program again(list);
    again.settings.Cats = {"left over"};
    listdb::OpenDatabase(again.db, again.ctx, list);
    EXPECT_TRUE(again.settings.Cats.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SideData, kEngines, engineName);

} // namespace
