// The list-view commands driven through the real binary: view modes and captions, search with its
// options and per-home hits, batch changes, the information page, the statistics reports, the
// error list, the change log and the removal record files.
#include "core/dates.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/test_text_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

using namespace orv::test;

namespace {

// A home with a list of five entries in three groups.
struct CliViews : ::testing::Test {
    // Each test gets its own home and its own database.
    TempDir home;
    void SetUp() override {
        // Running with --yes creates the database files under DB/, which the inserts below need.
        ASSERT_EQ(run({"--yes", "db", "info"}).exitCode, 0);
        // Bounces are 0, 9, 2, 7, 0. NewUser is set for ann and ed, Tagged for bob and di, and
        // SendRights is 0 only for cy. Company covers NULL, empty and two letter cases of acme.
        sql(home.file("DB/mailist.DAT"), "INSERT INTO mailist (Item, Name, Category, Bounces, Company, "
                                         "NewUser, Tagged, SendRights) VALUES "
                                         "('ann@example.com', 'Ann Smith', 'gold', 0, 'Acme', 1, 0, 1),"
                                         "('bob@example.com', 'Bob SMITH', 'silver', 9, NULL, 0, 1, 1),"
                                         "('cy@sample.org', 'Cy Brown', 'bronze', 2, 'acme', 0, 0, 0),"
                                         "('di@example.com', '', 'gold', 7, '', 0, 1, 1),"
                                         "('ed@sample.org', 'Ed Smithson', 'silver', 0, 'Zed', 1, 0, 1)");
        // The group file names the three categories used in the rows.
        home.write("DB/Cats.txt", "bronze\ngold\nsilver\n");
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
};
} // namespace

TEST_F(CliViews, ViewModesCaptionsAndOrder) {
    struct Case {
        std::vector<std::string> args;
        std::string caption;
        std::vector<std::string> items;
    };
    // For --special, 0 returns the NewUser rows, 2 the row with SendRights 0, and 3 and 4 the two
    // tagged rows, which are also the ones with more than 5 bounces. Sorting by name puts di's
    // empty name first, and the descending bounce sort puts ed before ann at 0.
    const Case cases[] = {
        {{"view", "all"},
         "  5 Records",
         {"ann@example.com", "bob@example.com", "cy@sample.org", "di@example.com", "ed@sample.org"}},
        {{"view", "groups", "--show", "gold,bronze"},
         "  Found 3 Records.  Total DB Records: 5",
         {"ann@example.com", "cy@sample.org", "di@example.com"}},
        {{"view", "groups", "--hide", "gold,bronze"},
         "  Found 2 Records.  Total DB Records: 5",
         {"bob@example.com", "ed@sample.org"}},
        {{"view", "groups"},
         "  5 Records",
         {"ann@example.com", "bob@example.com", "cy@sample.org", "di@example.com", "ed@sample.org"}},
        {{"view", "special", "--special", "0"},
         "  Found 2 Records.  Total DB Records: 5",
         {"ann@example.com", "ed@sample.org"}},
        {{"view", "special", "--special", "2"}, "  Found 1 Records.  Total DB Records: 5", {"cy@sample.org"}},
        {{"view", "special", "--special", "3"},
         "  Found 2 Records.  Total DB Records: 5",
         {"bob@example.com", "di@example.com"}},
        {{"view", "special", "--special", "4"},
         "  Found 2 Records.  Total DB Records: 5",
         {"bob@example.com", "di@example.com"}},
        {{"view", "special"},
         "  Found 5 Records.  Total DB Records: 5",
         {"ann@example.com", "bob@example.com", "cy@sample.org", "di@example.com", "ed@sample.org"}},
        {{"view", "all", "--sort", "Bounces", "--desc"},
         "  5 Records",
         {"bob@example.com", "di@example.com", "cy@sample.org", "ed@sample.org", "ann@example.com"}},
        {{"view", "groups", "--show", "gold,silver", "--sort", "name"},
         "  Found 4 Records.  Total DB Records: 5",
         {"di@example.com", "ann@example.com", "bob@example.com", "ed@sample.org"}},
    };
    // --fields Item is added to every case so stdout holds one address per line, while the caption
    // is compared against stderr.
    for (const auto &c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--fields", "Item"});
        auto r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, c.caption + "\n") << args[1];
        EXPECT_EQ(lines(r.out), c.items) << args[1] << " " << (args.size() > 2 ? args[2] : "");
    }
    // --count prints the caption only, with no rows.
    auto count = run({"view", "all", "--count"});
    EXPECT_EQ(count.out, "");
    EXPECT_EQ(count.err, "  5 Records\n");
    // The chosen fields are joined by tabs in the order given.
    auto row = run({"view", "special", "--special", "2", "--fields", "Item,Name,Category"});
    EXPECT_EQ(row.out, "cy@sample.org\tCy Brown\tbronze\n");

    // Exit 2 for: no mode, an unknown mode, --show outside groups, --show together with --hide,
    // --special 5, an unknown sort column, and --desc without --sort.
    for (std::vector<std::string> bad : {std::vector<std::string>{"view"},
                                         {"view", "nothing"},
                                         {"view", "all", "--show", "gold"},
                                         {"view", "groups", "--show", "a", "--hide", "b"},
                                         {"view", "special", "--special", "5"},
                                         {"view", "all", "--sort", "Nope"},
                                         {"view", "all", "--desc"}})
        EXPECT_EQ(run(bad).exitCode, 2) << bad.back();
}

TEST_F(CliViews, SearchOptionsWithinAndPerHomeHits) {
    // The match ignores case and looks inside the text, so "smith" finds Smith, SMITH and Smithson
    // but not the empty name or Brown.
    auto r = run({"search", "Full Name", "smith", "--fields", "Item"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"ann@example.com", "bob@example.com", "ed@sample.org"}));
    EXPECT_EQ(r.err, "  Found 3 Records.  Total DB Records: 5\n");
    // --within searches only the previous hits (ann, bob, ed), and --match-case then drops "Bob
    // SMITH".
    r = run({"search", "Name", "Smith", "--match-case", "--within", "--fields", "Item"});
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"ann@example.com", "ed@sample.org"}));
    // Within the hits ann and ed (companies Acme and Zed), an empty search text matches nothing.
    r = run({"search", "Company", "", "--within", "--fields", "Item"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "  Found 0 Records.  Total DB Records: 5\n");
    // Over the whole list, an empty text matches both the NULL company (bob) and the empty one
    // (di); field names ignore case.
    r = run({"search", "company", "", "--fields", "Item"});
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"bob@example.com", "di@example.com"}));

    // The hits stay for `view search`; another home on the same database has its own.
    EXPECT_EQ(run({"view", "search", "--count"}).err, "  Found 2 Records.  Total DB Records: 5\n");
    // This second home points DBPath at the first home's DB folder, so both homes use the same
    // database.
    TempDir other;
    other.write("Config/Settings.ini", "[Database]\nDBPath=" + home.path() + "DB\n");
    auto o = runOrvantis(other.path(), {"search", "E-mail", "sample", "--count"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // "sample" matches cy and ed, which are 2 hits for this home.
    EXPECT_EQ(o.err, "  Found 2 Records.  Total DB Records: 5\n");
    // The first home still has its own 2 company hits, bob and di, so one home's search does not
    // replace another's.
    EXPECT_EQ(run({"view", "search", "--count"}).err, "  Found 2 Records.  Total DB Records: 5\n");
    EXPECT_EQ(lines(run({"view", "search", "--fields", "Item"}).out),
              (std::vector<std::string>{"bob@example.com", "di@example.com"}));

    // An unknown field and a missing search text are usage errors.
    EXPECT_EQ(run({"search", "Nope", "x"}).exitCode, 2);
    EXPECT_EQ(run({"search", "E-mail"}).exitCode, 2);
    // Once access is set to exclusive, search is refused with exit 1 rather than 2.
    ASSERT_EQ(run({"config", "set", "DBIsExclusive", "true"}).exitCode, 0);
    auto refused = run({"search", "E-mail", "a"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("You cannot perform a search because database access is set to exclusive."),
              std::string::npos);
}

TEST_F(CliViews, BatchOverAFilter) {
    // The filter picks bob (9 bounces) and di (7); afterwards special 3 finds nothing.
    auto r = run({"batch", "1", "--filter", "Bounces > 5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(run({"view", "special", "--special", "3", "--count"}).err,
              "  Found 0 Records.  Total DB Records: 5\n");
    // Special 2 already held cy; change 3 on the gold rows adds ann and di.
    ASSERT_EQ(run({"batch", "3", "--filter", "Category = 'gold'"}).exitCode, 0);
    EXPECT_EQ(lines(run({"view", "special", "--special", "2", "--fields", "Item"}).out),
              (std::vector<std::string>{"ann@example.com", "cy@sample.org", "di@example.com"}));
    // An empty filter covers every row, and change 2 then empties special 2.
    ASSERT_EQ(run({"batch", "2", "--filter", ""}).exitCode, 0);
    EXPECT_EQ(run({"view", "special", "--special", "2", "--count"}).err,
              "  Found 0 Records.  Total DB Records: 5\n");
    ASSERT_EQ(run({"batch", "5", "--filter", "Category = 'bronze'"}).exitCode, 0);
    ASSERT_EQ(run({"batch", "6", "--filter", "Category = 'silver'"}).exitCode, 0);
    ASSERT_EQ(run({"batch", "4", "--filter", "Item = 'ann@example.com'"}).exitCode, 0);
    // These expectations trace the combined result of the three changes above rather than each one
    // alone.
    EXPECT_EQ(lines(run({"view", "special", "--special", "4", "--fields", "Item"}).out),
              (std::vector<std::string>{"cy@sample.org", "di@example.com"}));
    EXPECT_EQ(lines(run({"view", "special", "--special", "0", "--fields", "Item"}).out),
              (std::vector<std::string>{"ed@sample.org"}));
    // Change 7 prints the matching rows: "Name <address>" when a name is set and the bare address
    // for di's empty name.
    EXPECT_EQ(run({"batch", "7", "--filter", "Category = 'gold'"}).out,
              "Ann Smith <ann@example.com>\ndi@example.com\n");
    // An empty filter is allowed, but change 8, a missing --filter and a malformed filter all exit
    // 2.
    EXPECT_EQ(run({"batch", "8", "--filter", ""}).exitCode, 2);
    EXPECT_EQ(run({"batch", "1"}).exitCode, 2);
    EXPECT_EQ(run({"batch", "1", "--filter", "Bounces >"}).exitCode, 2);
}

TEST_F(CliViews, InfoAndStatisticsReports) {
    // Existing rows are cleared so only the four rows inserted next are counted.
    sql(home.file("DB/mailstat.DAT"), "DELETE FROM mailstat");
    // The totals are 0 forty days ago, 3 thirty days ago, 4 three days ago and -1 yesterday.
    sql(home.file("DB/mailstat.DAT"),
        "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) VALUES "
        "('" +
            daysAgo(40) + "', 1, 0, 0, 0), ('" + daysAgo(30) + "', 5, 0, 0, 3), ('" + daysAgo(3) +
            "', 2, 1, 1, 4), ('" + daysAgo(1) + "', 1, 0, 0, -1)");
    sql(home.file("DB/mailsubs.DAT"), "INSERT INTO mailsubs (Date, Category, Count) VALUES ('" + daysAgo(3) +
                                          "', 'gold', 2), ('" + daysAgo(1) + "', 'silver', 1)");
    // The walk passes the week to the first recorded total before it: 3, thirty days ago.
    auto info = run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // Subscribes 3 = 2 + 1 from the last week. Movement +2 = 5 current entries minus the total of
    // 3 recorded thirty days ago.
    EXPECT_EQ(lines(info.out),
              (std::vector<std::string>{"DB Name\tDefault Database", "Folder\t" + home.path() + "DB/",
                                        "Entries\t5", "Groups\t3", "Subscribes\t3", "Unsubscribes\t1",
                                        "Bounces\t1", "Movement\t+2"}));

    auto weekly = run({"stats", "weekly"});
    ASSERT_EQ(weekly.exitCode, 0) << weekly.err;
    // The rows with a total of 0 and -1 do not appear.
    EXPECT_EQ(lines(weekly.out),
              (std::vector<std::string>{"Date\tEntries", daysAgo(30) + "\t3", daysAgo(3) + "\t4"}));
    // Both --from and --to are inclusive.
    auto activity = run({"stats", "activity", "--from", daysAgo(3), "--to", daysAgo(1)});
    EXPECT_EQ(lines(activity.out),
              (std::vector<std::string>{"Date\tSubscribes\tUnsubscribes\tBounces", daysAgo(3) + "\t2\t1\t1",
                                        daysAgo(1) + "\t1\t0\t0"}));
    auto groups = run({"stats", "groups"});
    // Each recorded day is preceded by a zero row for the day before.
    EXPECT_EQ(lines(groups.out),
              (std::vector<std::string>{"Group\tDate\tSubscribes", "gold\t" + daysAgo(4) + "\t0",
                                        "gold\t" + daysAgo(3) + "\t2", "silver\t" + daysAgo(2) + "\t0",
                                        "silver\t" + daysAgo(1) + "\t1"}));
    auto none = run({"stats", "groups", "--group", "bronze"});
    EXPECT_NE(none.err.find("No statistics were found for the group, bronze."), std::string::npos);
    // The membership counts come from the current entries, sorted by group, with CRLF line
    // endings.
    ASSERT_EQ(run({"stats", "membership", "--csv", home.file("pie.csv")}).exitCode, 0);
    EXPECT_EQ(home.read("pie.csv"), "Group,Entries\r\nbronze,1\r\ngold,2\r\nsilver,2\r\n");
    // --from needs a date, and the weekly report takes no --days option.
    EXPECT_EQ(run({"stats", "activity", "--from", "yesterday"}).exitCode, 2);
    EXPECT_EQ(run({"stats", "weekly", "--days", "2"}).exitCode, 2);
}

TEST_F(CliViews, ErrorsLogAndRemovals) {
    // The file holds four lines, with the ADD line repeated.
    home.write("DB/Errors.txt", "REMOVE ann@example.com\nADD new@example.com gold\nADD new@example.com gold\n"
                                "MODIFY bob@example.com robert@example.com\n");
    auto list = run({"errors", "list"});
    // Listing drops the duplicate, sorts the lines and numbers them from 1.
    EXPECT_EQ(lines(list.out), (std::vector<std::string>{"1\tADD new@example.com gold",
                                                         "2\tMODIFY bob@example.com robert@example.com",
                                                         "3\tREMOVE ann@example.com"}));
    EXPECT_EQ(home.lines("DB/Errors.txt").size(), 3u); // written back once each
    // Declining exits 0 here and leaves the file unchanged.
    auto declined = run({"--no", "errors", "reprocess", "1"});
    EXPECT_EQ(declined.exitCode, 0) << declined.err;
    EXPECT_EQ(home.lines("DB/Errors.txt").size(), 3u);
    // Each reprocessed line is removed and the rest renumbered, so index 1 reaches ADD, MODIFY and
    // REMOVE in turn.
    ASSERT_EQ(run({"--yes", "errors", "reprocess", "1"}).exitCode, 0);
    ASSERT_EQ(run({"--yes", "errors", "reprocess", "1"}).exitCode, 0); // now the MODIFY line
    ASSERT_EQ(run({"--yes", "errors", "reprocess", "1"}).exitCode, 0); // now the REMOVE line
    EXPECT_EQ(run({"errors", "list"}).out, "");
    EXPECT_EQ(
        lines(run({"view", "all", "--fields", "Item,Category"}).out),
        (std::vector<std::string>{"robert@example.com\tsilver", "cy@sample.org\tbronze",
                                  "di@example.com\tgold", "ed@sample.org\tsilver", "new@example.com\tgold"}));
    // An index past the now empty list exits 1, while index 0 is a usage error.
    EXPECT_EQ(run({"errors", "reprocess", "4"}).exitCode, 1);
    EXPECT_EQ(run({"errors", "reprocess", "0"}).exitCode, 2);
    // Clearing removes even a line that is not well formed.
    home.write("DB/Errors.txt", "ADD x\n");
    ASSERT_EQ(run({"--yes", "errors", "clear"}).exitCode, 0);
    EXPECT_EQ(run({"errors", "list"}).out, "");

    // The last log line comes from the REMOVE reprocessed above.
    auto log = run({"log", "show", "--tail", "1"});
    ASSERT_EQ(log.exitCode, 0);
    EXPECT_NE(log.out.find("REMOVE ann@example.com"), std::string::npos);
    EXPECT_EQ(lines(log.out).size(), 1u);
    ASSERT_EQ(run({"log", "save", home.file("copy.txt")}).exitCode, 0);
    EXPECT_EQ(home.read("copy.txt"), home.read("DB/log.txt"));
    // --no keeps the log; --yes deletes the file, after which show prints nothing.
    ASSERT_EQ(run({"--no", "log", "clear"}).exitCode, 0);
    EXPECT_TRUE(home.exists("DB/log.txt"));
    ASSERT_EQ(run({"--yes", "log", "clear"}).exitCode, 0);
    EXPECT_FALSE(home.exists("DB/log.txt"));
    EXPECT_EQ(run({"log", "show"}).out, "");

    home.write("DB/Removed.txt", "gone@example.com\n");
    home.write("DB/Bounced.txt", "b1@example.com\nb2@example.com\n");
    // Both record files are listed exactly as written.
    EXPECT_EQ(run({"removed", "list"}).out, "gone@example.com\n");
    EXPECT_EQ(run({"bounced", "list"}).out, "b1@example.com\nb2@example.com\n");
    EXPECT_EQ(run({"bounced", "show"}).exitCode, 2);
}

TEST_F(CliViews, RemovalFilesReprocessedAfterTheQuestion) {
    // Two addresses removed for bounces came back on the list (one in another letter case).
    home.write("DB/Bounced.txt", "BOB@example.com\ndi@example.com\n");
    home.write("DB/Removed.txt", "cy@sample.org\n");
    // Declining exits 1 and leaves all five entries in place.
    auto declined = run({"--no", "bounced", "reprocess"});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_NE(declined.err.find("Do you want to remove all displayed addresses from your database again?"),
              std::string::npos)
        << declined.err;
    EXPECT_EQ(lines(run({"view", "all"}).out).size(), 5u);

    auto r = run({"--yes", "bounced", "reprocess"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // bob and di are removed, which leaves 3 entries.
    EXPECT_EQ(r.out, "2 addresses reprocessed\n");
    auto left = run({"view", "all"}).out;
    EXPECT_EQ(left.find("bob@example.com"), std::string::npos) << left;
    EXPECT_EQ(left.find("di@example.com"), std::string::npos) << left;
    EXPECT_EQ(lines(left).size(), 3u);
    // The record file is kept as it was; the other one is untouched.
    EXPECT_EQ(home.read("DB/Bounced.txt"), "BOB@example.com\ndi@example.com\n");
    // The removed file's one address, cy, goes too, which leaves 2 entries.
    ASSERT_EQ(run({"--yes", "removed", "reprocess"}).exitCode, 0);
    EXPECT_EQ(lines(run({"view", "all"}).out).size(), 2u);
    // reprocess takes no index, so passing one is a usage error.
    EXPECT_EQ(run({"removed", "reprocess", "1"}).exitCode, 2);
}
