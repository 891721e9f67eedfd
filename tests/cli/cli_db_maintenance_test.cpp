// `orvantis db repair|optimize|rename|recent` on real database folders.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv::test;
namespace fs = std::filesystem;

namespace {
// Substring test for checking a few key lines of the binary's output instead of all of it.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}
} // namespace

// The rename goes into the current list's DBInfo.ddt and is what `db info` and `db recent` show.
// Lists whose folder is gone stay in the recent list until `--prune` drops them.
TEST(CliDbMaintenance, RenameIsSavedAndShownInTheRecentList) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", home.file("lists/a")}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", home.file("lists/b")}).exitCode, 0);

    auto renamed = runOrvantis(home.path(), {"db", "rename", "Club News"}); // the current one: b
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    EXPECT_TRUE(has(home.read("lists/b/DBInfo.ddt"), "DatabaseName=Club News"));
    EXPECT_TRUE(has(runOrvantis(home.path(), {"db", "info"}).out, "Name:\tClub News"));

    auto recent = runOrvantis(home.path(), {"db", "recent"});
    ASSERT_EQ(recent.exitCode, 0) << recent.err;
    // Each line is "Name (folder)\tfolder", most recently used first: b was created after a, so it
    // leads. Folders are shown with a trailing slash.
    EXPECT_EQ(recent.out, "Club News (" + home.file("lists/b/") + ")\t" + home.file("lists/b/") + "\n" +
                              "Default Database (" + home.file("lists/a/") + ")\t" + home.file("lists/a/") +
                              "\n");

    fs::remove_all(home.file("lists/a"));
    EXPECT_EQ(runOrvantis(home.path(), {"db", "recent"}).out.find(home.file("lists/a/")) != std::string::npos,
              true); // listed until pruned
    // Pruning changes both the output and Config/recent.txt, which keeps only the folders, one per
    // line.
    auto pruned = runOrvantis(home.path(), {"db", "recent", "--prune"});
    EXPECT_EQ(pruned.out, "Club News (" + home.file("lists/b/") + ")\t" + home.file("lists/b/") + "\n");
    EXPECT_EQ(home.read("Config/recent.txt"), home.file("lists/b/") + "\n");

    // A rename without a name is a usage error (exit 2), not a failure (exit 1).
    EXPECT_EQ(runOrvantis(home.path(), {"db", "rename"}).exitCode, 2);
}

// `--no` and `--yes` answer the question repair and optimize ask first. Declining is not an error
// (exit 0), and the question and results go to the error stream.
TEST(CliDbMaintenance, RepairAndOptimizeAnsweredFromTheCommandLine) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", home.file("list")}).exitCode, 0);

    auto declined = runOrvantis(home.path(), {"--no", "db", "repair"});
    EXPECT_EQ(declined.exitCode, 0) << declined.err;
    EXPECT_TRUE(has(declined.err, "Do you want to repair your database"));
    // The completion message is missing, so the declined repair did not run.
    EXPECT_FALSE(has(declined.err, "Repair of your database has been completed!"));

    auto repaired = runOrvantis(home.path(), {"--yes", "db", "repair"});
    EXPECT_EQ(repaired.exitCode, 0) << repaired.err;
    EXPECT_TRUE(has(repaired.err, "INFORMATION: Repair of your database has been completed!"));

    auto optimized = runOrvantis(home.path(), {"--yes", "db", "optimize"});
    EXPECT_EQ(optimized.exitCode, 0) << optimized.err;
    EXPECT_TRUE(has(optimized.err, "Your database will now be optimized to reclaim unused disk space!"));
    // Optimising a freshly made list warns of nothing.
    EXPECT_FALSE(has(optimized.err, "WARNING"));

    // Unanswerable questions stop the command instead of guessing.
    EXPECT_EQ(runOrvantis(home.path(), {"db", "repair"}).exitCode, 1);
}
