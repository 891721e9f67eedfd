// `orvantis db create|open|info` on the real binary: questions answered by --yes/--no, the stored
// DBPath, an older database upgraded on open.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace orv::test;

namespace {
// Substring test for output lines that hold paths built at run time.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}
} // namespace

// Opening a folder that does not exist asks two questions in turn: whether to create the folder,
// then whether to create a database in it. `--no` stops at the first (exit 1) and leaves nothing
// on disk. `--yes` answers both.
TEST(CliDb, OpenAsksToCreateAndStoresTheFolder) {
    TempDir home;
    const std::string dir = home.path() + "lists";
    auto declined = runOrvantis(home.path(), {"--no", "db", "open", dir});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(has(declined.err, "The folder, " + dir + " does not exist.  Would you like to create it?"));
    // The declined question left no folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir));

    auto opened = runOrvantis(home.path(), {"--yes", "db", "open", dir});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_TRUE(has(opened.err, "A database cannot be located in the directory, " + dir +
                                    "/. Do you want to create a database here?"));
    EXPECT_TRUE(home.exists("lists/mailist.DAT"));
    // Settings.ini keeps the folder as typed, without a trailing slash. `db info` shows it with
    // one.
    EXPECT_TRUE(has(home.read("Config/Settings.ini"), "DBPath=" + dir + "\n"));
    EXPECT_TRUE(home.exists("lists/DBInfo.ddt"));

    // The stored folder is the one the next command opens, without a question.
    auto info = runOrvantis(home.path(), {"db", "info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(has(info.out, "Name:\tDefault Database\n"));
    EXPECT_TRUE(has(info.out, "Folder:\t" + dir + "/\n"));
    EXPECT_TRUE(has(info.out, "Entries:\t0\n"));
    // The table files are listed as lines indented by two spaces, each name followed by a tab.
    EXPECT_TRUE(has(info.out, "  mailschd.dat\t"));
    // No question was asked, so nothing went to the error stream.
    EXPECT_EQ(info.err, "");
}

// With no DBPath stored, `db info` looks in the home's DB/ folder. `--no` declines creating a
// database there, so the command fails (exit 1) and writes no table file.
TEST(CliDb, CreateRefusesAnExistingDatabaseAndInfoNeedsOne) {
    TempDir home;
    auto none = runOrvantis(home.path(), {"--no", "db", "info"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(has(none.err, "A database cannot be located in the directory, " + home.path() + "DB/."));
    EXPECT_FALSE(home.exists("DB/mailist.DAT"));

    // `db create` makes the nested folders a/b as well as the database. A second create on the
    // same folder is refused (exit 1). An unknown or missing subcommand is a usage error (exit 2).
    auto created = runOrvantis(home.path(), {"db", "create", home.path() + "a/b"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_TRUE(home.exists("a/b/mailsubs.DAT"));
    EXPECT_EQ(runOrvantis(home.path(), {"db", "create", home.path() + "a/b"}).exitCode, 1);
    EXPECT_EQ(runOrvantis(home.path(), {"db", "bogus"}).exitCode, 2);
    EXPECT_EQ(runOrvantis(home.path(), {"db"}).exitCode, 2);
}

// A database made by hand holds only a four-column mailist table with two rows and no DBInfo.ddt.
// Opening it with `--yes` upgrades the table, and both rows survive the upgrade.
TEST(CliDb, OlderDatabaseIsUpgradedOnOpen) {
    TempDir home;
    std::filesystem::create_directories(home.path() + "old");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() + "old/mailist.DAT").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE mailist (Item TEXT, Category TEXT, Bounces INTEGER, Comments TEXT);"
                     "INSERT INTO mailist VALUES ('a@example.com','news',0,''),('b@example.com','news',1,'')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    auto r = runOrvantis(home.path(), {"--yes", "db", "open", home.path() + "old"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.err, "appears to contain an older Orvantis database."));
    EXPECT_TRUE(has(r.err, "Table Upgraded to v1.1!"));
    auto info = runOrvantis(home.path(), {"db", "info"});
    EXPECT_TRUE(has(info.out, "Entries:\t2\n")) << info.out << info.err;
}
