// `orvantis stats daily`: the daily rows as tab-separated lines, the --days window, usage errors.
#include "core/dates.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/test_text_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

using namespace orv::test;

TEST(CliStats, DailyRowsTabSeparatedWithTheDaysWindow) {
    TempDir home;
    // --yes answers the question about creating the database, so the first run prints only the
    // heading.
    auto fresh = runOrvantis(home.path(), {"--yes", "stats", "daily"}); // creates the database in DB/
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "Date\tSubscribes\tUnsubscribes\tBounces\tTotal\tNotes\n");

    // The rows are written with SQLite directly. The first note holds a tab and a newline, and one
    // Total is -1, to see how the report prints them.
    sql(home.file("DB/mailstat.DAT"),
        "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Notes, Total) VALUES "
        "('" +
            daysAgo(0) +
            "', 4, 1, 2, 'launch\tday\nsecond line', 57),"
            "('" +
            daysAgo(1) +
            "', 0, 3, 0, NULL, -1),"
            "('" +
            daysAgo(30) + "', 9, 0, 0, 'old', 12)");

    auto all = runOrvantis(home.path(), {"stats", "daily"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    auto l = lines(all.out);
    // A heading plus three rows, oldest first, even though they were inserted newest first.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1], daysAgo(30) + "\t9\t0\t0\t12\told");
    EXPECT_EQ(l[2], daysAgo(1) + "\t0\t3\t0\t-1\t");
    // The tab and newline in the note come out as spaces, so the line keeps six columns.
    EXPECT_EQ(l[3], daysAgo(0) + "\t4\t1\t2\t57\tlaunch day second line");

    // A window of 2 days keeps today and yesterday and drops the row from thirty days ago.
    auto two = runOrvantis(home.path(), {"stats", "daily", "--days", "2"});
    ASSERT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(lines(two.out).size(), 3u);
    EXPECT_EQ(lines(two.out)[1].substr(0, 10), daysAgo(1));

    // The --days=1 form is also accepted and leaves the heading plus today's row.
    auto one = runOrvantis(home.path(), {"stats", "daily", "--days=1"});
    EXPECT_EQ(lines(one.out).size(), 2u);
}

TEST(CliStats, UsageErrorsAndNoDatabase) {
    TempDir home;
    // A zero or non-numeric --days, an unknown report and a missing report all exit 2.
    for (std::vector<std::string> args : {std::vector<std::string>{"stats", "daily", "--days", "0"},
                                          {"stats", "daily", "--days", "x"},
                                          {"stats", "monthly"},
                                          {"stats"}})
        EXPECT_EQ(runOrvantis(home.path(), args).exitCode, 2) << args.back();

    // Declining to create the database exits 1 and prints nothing on stdout.
    auto declined = runOrvantis(home.path(), {"--no", "stats", "daily"});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_EQ(declined.out, "");
}
