// The entry commands of the binary: add, remove, bounce, change, import, groups and the whole-list
// commands, checked through their output and the list file they leave.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orv::test;

namespace {
struct CliEntries : ::testing::Test {
    TempDir home;
    void SetUp() override {
        // The first command creates the database of the home (its question answered by --yes).
        auto r = run({"--yes", "add", "first@example.com", "--group", "news"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Runs the binary in this test's home, with optional text on its standard input.
    CliResult run(const std::vector<std::string> &args, const std::string &in = "") {
        return runOrvantis(home.path(), args, in);
    }
    // "Item|Category|Bounces" of every entry in index order, read straight from the table file.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        sqlite3 *db = nullptr;
        // Opened read-only so the check cannot change the list. If the open fails the result is
        // empty.
        if (sqlite3_open_v2(home.file("DB/mailist.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(
                db, "SELECT Item || '|' || Category || '|' || Bounces FROM mailist ORDER BY \"Index\"", -1,
                &st, nullptr);
            // `st` is null when the statement could not be prepared, and then no rows are read.
            while (st && sqlite3_step(st) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
};
} // namespace

// Ann is added to two groups. She is removed from sales, bounced twice on one date, then renamed
// twice. The final table shows where each step left her.
TEST_F(CliEntries, AddRemoveBounceChange) {
    auto r = run({"--yes", "add", "Ann Lee <ann@example.com>", "--group", "news,sales", "--city", "Leeds"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An address added to two groups gives two rows, and each row prints its own line.
    EXPECT_EQ(r.out, "Entered Successfully\nEntered Successfully\n");
    EXPECT_EQ(run({"add", "ann@example.com", "--group", "news"}).out, "Entry already exists!\n");
    // An unknown group asks; --no cancels the group dialog and the request is refused.
    r = run({"--no", "add", "bob@example.com", "--group", "nowhere"});
    EXPECT_EQ(r.out, "Not Added: Invalid Group!\n");
    EXPECT_EQ(run({"add", "bad address@example.com"}).out,
              "Not Added: Invalid E-mail Address (Error: Address contains an invalid character)!\n");

    // Removing an address from one group leaves it in its other groups. The removed address is
    // written to Removed.txt.
    r = run({"remove", "ann@example.com", "--group", "sales"});
    EXPECT_EQ(r.out, "Entry successfully deleted!\n");
    EXPECT_EQ(run({"remove", "nobody@example.com"}).out, "E-mail address not found!\n");

    EXPECT_EQ(run({"bounce", "ann@example.com", "--date", "2024-01-01"}).out, "Bounce count incremented!\n");
    // The second bounce on the same date falls inside the ignore range, so the count stays at 1.
    EXPECT_EQ(run({"bounce", "ann@example.com", "--date", "2024-01-01"}).out,
              "Not processed as entry within bounce frequency ignore range\n");

    r = run({"change", "ANN@example.com", "ann.lee@example.org"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run({"change", "gone@example.com", "x@example.com"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("INFORMATION: The address, gone@example.com, could not be found!"),
              std::string::npos);
    // "a__b" breaks the address rules, so the change is refused (exit 1) unless `--ignore-rules`
    // is given.
    EXPECT_EQ(run({"change", "ann.lee@example.org", "a__b@example.org"}).exitCode, 1);
    EXPECT_EQ(run({"change", "ann.lee@example.org", "a__b@example.org", "--ignore-rules"}).exitCode, 0);

    // Ann's remaining news row now carries the last address and keeps its bounce count of 1.
    EXPECT_EQ(entries(), (std::vector<std::string>{"first@example.com|news|0", "a__b@example.org|news|1"}));
    EXPECT_EQ(home.lines("DB/Removed.txt"), (std::vector<std::string>{"ann@example.com"}));
    // `add` without an address is a usage error.
    EXPECT_EQ(run({"add"}).exitCode, 2);

    // Each command leaves the list's size in today's total and in DBInfo.ddt.
    auto today = home.lines("DB/log.txt").back().substr(0, 10);
    auto stats = run({"stats", "daily", "--days", "1"}).out;
    EXPECT_NE(stats.find("\n" + today + "\t"), std::string::npos) << stats;
    // Today's row ends with the list size as its total, here 2 entries.
    EXPECT_NE(stats.find("\t2\t\n"), std::string::npos) << stats;
    auto info = home.lines("DB/DBInfo.ddt");
    EXPECT_NE(std::find(info.begin(), info.end(), "Records=2"), info.end());
}

// A plain text file is imported into the group named by `--group`. In this file the blank line is
// skipped and the padded address is trimmed. A CSV file is mapped through `--columns`, and a row
// with no group goes to Default.
TEST_F(CliEntries, ImportBothKinds) {
    home.write("one.txt", "c1@example.com\n\n  c2@example.com \nc3@example.com,sales\n");
    auto r = run({"--yes", "import", home.file("one.txt"), "--group", "sales"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("INFORMATION: Processing of 3 entries has been completed"), std::string::npos);

    home.write("many.csv", "Name,Email,Group\n\"Smith, Jo\",jo@example.com,news\nNo Group,ng@example.com\n");
    r = run({"import", home.file("many.csv"), "--columns", "Full Name,E-mail,Group"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("MESSAGE: 2 entries have been processed!"), std::string::npos);
    // c3's line, which holds a comma, adds no entry. The CSV heading adds none either.
    EXPECT_EQ(entries(), (std::vector<std::string>{"first@example.com|news|0", "c1@example.com|sales|0",
                                                   "c2@example.com|sales|0", "jo@example.com|news|0",
                                                   "ng@example.com|Default|0"}));

    // Column lists without an E-mail column, and delimiters longer than one character, are usage
    // errors (exit 2).
    EXPECT_EQ(run({"import", home.file("many.csv"), "--columns", "Group,Full Name"}).exitCode, 2);
    // A blank group is refused; --yes cannot type another, so the dialog ends as cancelled.
    EXPECT_EQ(run({"--yes", "import", home.file("one.txt"), "--group", ""}).exitCode, 1);
    EXPECT_EQ(run({"import", home.file("many.csv"), "--columns", "E-mail", "--delimiter", ";;"}).exitCode, 2);
    // A missing import file is a failure (exit 1), not a usage error.
    r = run({"import", home.file("missing.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error encountered opening your import file!"), std::string::npos);
}

TEST_F(CliEntries, GroupsAndWholeListCommands) {
    run({"--yes", "add", "g@example.com", "--group", "sales"});
    run({"add", "g@example.com", "--group", "news"});
    run({"add", "h__x@example.com", "--group", "news", "--comment", "x"}); // refused by the exception list
    auto groups = run({"groups"});
    EXPECT_NE(groups.out.find("news\n"), std::string::npos);

    EXPECT_EQ(run({"--no", "merge-groups"}).exitCode, 0);
    EXPECT_EQ(entries().size(), 3u);
    // Merging moves every row to Default, and g's two rows become one.
    auto r = run({"--yes", "merge-groups"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"first@example.com|Default|0", "g@example.com|Default|0"}));

    EXPECT_EQ(run({"bounce", "g@example.com", "--date", "2024-02-02"}).out, "Bounce count incremented!\n");
    EXPECT_EQ(entries()[1], "g@example.com|Default|1");
    // reset-bounces sets every bounce count back to 0.
    EXPECT_EQ(run({"reset-bounces"}).exitCode, 0);
    EXPECT_EQ(entries()[1], "g@example.com|Default|0");

    // Rows that hold an exception text (put there bypassing the rules) go with scan-exceptions.
    run({"change", "g@example.com", "g__x@example.com", "--ignore-rules"});
    r = run({"--no", "scan-exceptions"}); // it asks nothing, so --no declines nothing
    EXPECT_EQ(r.out, "1 entries deleted\n");
    // Each row deleted by scan-exceptions is logged to Errors.txt as an ADD request with its
    // group.
    EXPECT_EQ(home.lines("DB/Errors.txt").back(), "ADD g__x@example.com Default");

    EXPECT_EQ(run({"--no", "delete-all"}).exitCode, 0);
    EXPECT_EQ(entries().size(), 1u);
    r = run({"delete-all"}); // a question nobody can answer
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(run({"--yes", "delete-all"}).exitCode, 0);
    EXPECT_TRUE(entries().empty());
}
