// The information page and the statistics series: the last-seven-days walk and the movement, the
// weekly bars with their runs of zeros, the folder label, the group and membership series, paging
// and the CSV export.
#include "listdb/entry_fixture.h"

#include "core/dates.h"
#include "views/activity_table.h"
#include "views/info_figures.h"
#include "views/statistics_series.h"
#include "views/view_state.h"

using namespace orv;
using namespace orv::test;
using listdb::DailyRow;

namespace {
constexpr long kToday = 46000; // 2025-12-09

// Turns a day number into the date text that DailyRow.Date holds, so each row can be placed by its
// offset from kToday.
std::string day(long n) {
    return core::dateText(core::dateFromDayNumber(n));
}
// A Total of -1 stands for a day with no total in these tests, as the walks below show; the event
// counts default to zero.
DailyRow row(long d, long long total, long long subs = 0, long long unsubs = 0, long long bounces = 0) {
    DailyRow r;
    r.Date = day(d);
    r.Total = total;
    r.Subscribes = subs;
    r.Unsubscribes = unsubs;
    r.Bounces = bounces;
    return r;
}
// Flattens the bars into "label=value" texts, so a whole series can be checked with one comparison
// and a failure prints readably.
std::vector<std::string> labels(const std::vector<views::Bar> &bars) {
    std::vector<std::string> out;
    for (const auto &b : bars)
        out.push_back(b.label + "=" + std::to_string(b.value));
    return out;
}
} // namespace

TEST(InfoFigures, LastSevenDays) {
    // With no rows, every figure stays at its default.
    EXPECT_EQ(views::lastSevenDays({}, kToday, 50), listdb::WeeklyFigures{});
    // Only rows inside the window, all with totals: movement against the oldest of them.
    std::vector<DailyRow> inside = {row(kToday - 5, 40, 1, 0, 2), row(kToday - 2, 44, 3, 1, 0),
                                    row(kToday, 47, 2, 0, 1)};
    // Subscribes 1+3+2=6, unsubscribes 0+1+0=1, bounces 2+0+1=3, and movement is the current count
    // 50 minus the oldest total 40, which gives 10; the oldest row's own events count because it
    // lies inside the window.
    EXPECT_EQ(views::lastSevenDays(inside, kToday, 50), (listdb::WeeklyFigures{6, 1, 3, 10}));
    // The walk goes past the window until a total is seen; that row's events do not count.
    std::vector<DailyRow> gap = {row(kToday - 30, 20, 9, 9, 9), row(kToday - 10, -1, 5, 5, 5),
                                 row(kToday - 6, -1, 1), row(kToday - 7, -1, 4)};
    // The vector lists kToday-6 before kToday-7, so it is put into ascending date order before the
    // walk.
    std::sort(gap.begin(), gap.end(), [](auto &a, auto &b) { return a.Date < b.Date; });
    // Only kToday-6 lies inside the window, giving 1 subscribe; kToday-7 and kToday-10 have no
    // total, so the walk goes on to kToday-30, whose total 20 gives movement 25-20=5 while its 9s
    // are left out.
    EXPECT_EQ(views::lastSevenDays(gap, kToday, 25), (listdb::WeeklyFigures{1, 0, 0, 5}));
    // No total at all: movement 0.
    EXPECT_EQ(views::lastSevenDays({row(kToday - 1, -1, 2)}, kToday, 25).movement, 0);
    // A positive movement carries a plus sign, zero is shown bare, and a negative keeps its minus.
    EXPECT_EQ(listdb::WeeklyStats::movementText(5), "+5");
    EXPECT_EQ(listdb::WeeklyStats::movementText(0), "0");
    EXPECT_EQ(listdb::WeeklyStats::movementText(-3), "-3");
}

TEST(InfoFigures, WeeklyBars) {
    const double now = kToday + 0.5;
    // Leading zeros show nothing; a zero after non-zero totals shows once; rows within six days of
    // the last one considered show no bar; rows without a total are skipped (and not considered).
    std::vector<DailyRow> rows = {row(kToday - 100, 0), row(kToday - 93, 0),  row(kToday - 86, 10),
                                  row(kToday - 82, 11), row(kToday - 79, 12), row(kToday - 72, 0),
                                  row(kToday - 65, 0),  row(kToday - 58, -1), row(kToday - 57, 0),
                                  row(kToday - 50, 14)};
    // Trace: -100 and -93 are leading zeros; -86 is drawn; -82 is within six days of it; -79 is
    // drawn; -72 is the first zero after totals; -65 repeats the zero; -58 has no total; -57 is
    // still a zero; -50 is drawn.
    EXPECT_EQ(labels(views::entriesBars(rows, now)),
              (std::vector<std::string>{day(kToday - 86) + "=10", day(kToday - 79) + "=12",
                                        day(kToday - 72) + "=0", day(kToday - 50) + "=14"}));
    // Older than 728 days: considered (it moves the week) but not drawn.
    std::vector<DailyRow> old = {row(kToday - 730, 5), row(kToday - 725, 6), row(kToday - 720, 7)};
    // Without -730, the row at -725 would be drawn; because -730 was considered, -725 falls within
    // six days of it and only -720 is left.
    EXPECT_EQ(labels(views::entriesBars(old, now)), (std::vector<std::string>{day(kToday - 720) + "=7"}));
    EXPECT_TRUE(views::entriesBars({}, now).empty());
}

TEST(InfoFigures, FolderLabelShortensOneLevelAtATime) {
    const std::string path = "C:\\Program Files\\Orvantis\\DB\\";
    const std::vector<std::string> steps = {"C:\\Program Files\\Orvantis\\DB\\",
                                            "C:\\...\\Orvantis\\DB\\",
                                            "C:\\...\\DB\\",
                                            "C:\\...\\",
                                            "...\\",
                                            ""};
    for (size_t i = 0; i < steps.size(); ++i) {
        std::vector<std::string> seen;
        // The fit test answers yes only on its (i+1)-th call, so step i is the label after i
        // refusals: the folder after the drive goes first, then the next one, down to "...\" and
        // at last an empty text.
        std::string got = views::shortenFolder(path, [&](const std::string &t) {
            seen.push_back(t);
            return seen.size() > i;
        });
        EXPECT_EQ(got, steps[i]) << i;
    }
    // "/.../lists/DB/" is 14 characters, over the limit of 12, while "/.../DB/" is 8, so forward
    // slashes are split into levels too.
    EXPECT_EQ(
        views::shortenFolder("/home/ann/lists/DB/", [](const std::string &t) { return t.size() <= 12; }),
        "/.../DB/");
}

TEST(StatisticsSeries, PagingAndRanges) {
    EXPECT_EQ(views::displayDaysChoices()[views::kDefaultDisplayDays].points, 90);
    EXPECT_EQ(views::displayDaysChoices()[1].points, 60);
    // 130 rows at 60 per page need ceil(130/60) = 3 pages.
    EXPECT_EQ(views::pageCount(130, 60), 3);
    // Pages count from the newest end: page 0 covers rows 70..129, and the last page gets the
    // remaining 10 from row 0.
    auto p0 = views::pageOf(130, 60, 0), p2 = views::pageOf(130, 60, 2);
    EXPECT_EQ(p0.first, 70u);
    EXPECT_EQ(p0.count, 60u);
    EXPECT_EQ(p2.first, 0u);
    EXPECT_EQ(p2.count, 10u);
    // A page past the last one is empty rather than an error.
    EXPECT_EQ(views::pageOf(130, 60, 3).count, 0u);
    // A page size of 0 puts all rows on a single page.
    EXPECT_EQ(views::pageOf(130, 0, 0).count, 130u); // "Display all entries"
    EXPECT_EQ(views::pageCount(130, 0), 1);

    std::vector<DailyRow> rows = {row(kToday - 2, 1, 1, 2, 3), row(kToday - 1, 2), row(kToday, 3)};
    // Both bounds include their own day, and an empty bound leaves that side open: kToday-1 and
    // kToday here, then kToday-2 and kToday-1 below.
    EXPECT_EQ(views::rowsBetween(rows, day(kToday - 1), "").size(), 2u);
    EXPECT_EQ(views::rowsBetween(rows, "", day(kToday - 1)).size(), 2u);
    // Without bounces there are two series; asking for bounces adds a third.
    auto series = views::activitySeries(rows, false);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(views::activitySeries(rows, true)[2].title, "Bounces");
    // The second series holds the unsubscribes, one value per row in row order.
    EXPECT_EQ(series[1].values, (std::vector<long long>{2, 0, 0}));
}

using GroupStats = EntryOnEngine;
INSTANTIATE_TEST_SUITE_P(Engines, GroupStats, kEngines, engineName);

TEST_P(GroupStats, GroupSeriesMembershipAndCsv) {
    runSql("INSERT INTO mailsubs (\"Date\", \"Category\", \"Count\") VALUES ('2025-03-01', 'news', 2), "
           "('2025-03-04', 'News', 5), ('2025-03-02', 'sales', 1)");
    // settings.Cats lists Default, news, sales and staff; the inserted rows name only news, News
    // and sales.
    auto all = views::groupSeries(db, settings.Cats, "All Groups", op);
    ASSERT_EQ(all.size(), 2u); // Default and staff have no rows: left out silently
    EXPECT_EQ(all[0].title, "news");
    // The series opens with a zero point dated the day before its first row, and the "News" row
    // joins "news", so group names match regardless of case.
    EXPECT_EQ(all[0].labels, (std::vector<std::string>{"2025-02-28", "2025-03-01", "2025-03-04"}));
    EXPECT_EQ(all[0].values, (std::vector<long long>{0, 2, 5}));
    op.expect(BoxKind::Information, Buttons::Ok, "No statistics were found for the group, staff.",
              Answer::Ok);
    // Asking for one group that has no rows shows a message and returns no series, unlike the
    // all-groups case.
    EXPECT_TRUE(views::groupSeries(db, settings.Cats, "staff", op).empty());
    // The start date drops the earlier news row; the zero point is still put in front of the row
    // that remains.
    EXPECT_EQ(views::groupSeries(db, settings.Cats, "news", op, "2025-03-02")[0].values,
              (std::vector<long long>{0, 5}));

    seed("a@example.com", "NEWS");
    seed("b@example.com", "news");
    seed("c@example.com", "sales");
    seed("d@example.com", "unlisted");
    // NEWS and news both count for news; the entry in a group missing from settings.Cats and the
    // groups with no entries get no slice.
    auto slices = views::membershipSlices(db, settings.Cats);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].group, "news");
    EXPECT_EQ(slices[0].entries, 2);
    EXPECT_EQ(slices[1].entries, 1);

    // A field is quoted when it holds a comma or a quote, inner quotes are doubled, and lines end
    // in CRLF.
    views::writeCsv(dir.file("out.csv"), {"Group", "Entries"}, {{"a,b", "1"}, {"say \"hi\"", "2"}});
    EXPECT_EQ(dir.read("out.csv"), "Group,Entries\r\n\"a,b\",1\r\n\"say \"\"hi\"\"\",2\r\n");
    // A file that cannot be created raises runtime_error instead of failing silently.
    EXPECT_THROW(views::writeCsv(dir.file("no/such/dir.csv"), {"x"}, {}), std::runtime_error);
}

TEST_P(GroupStats, UpdateInfoDisplayFillsThePageAndTheWeeklyState) {
    seed("a@example.com", "news");
    seed("b@example.com", "news");
    const long today = core::todayDayNumber();
    // A day three days back with 4 subscribes and a total of 1, so the movement is 2 entries minus
    // 1 = 1.
    runSql("INSERT INTO mailstat (\"Date\", \"Subscribes\", \"Unsubscribes\", \"Bounces\", \"Total\") "
           "VALUES ('" +
           day(today - 3) + "', 4, 0, 0, 1)");
    listdb::WeeklyFigures shown;
    // Records whatever the weekly state publishes, to check that the page pushes its figures
    // there.
    stats.weekly().setListener([&](const listdb::WeeklyFigures &f) { shown = f; });
    // The fractional day number sets the time the bars are measured from; the groups figure of 4
    // is the number of groups in settings.Cats.
    auto page = views::UpdateInfoDisplay(db, settings, stats, today + 0.5);
    EXPECT_EQ(page.entries, 2);
    EXPECT_EQ(page.groups, 4);
    EXPECT_EQ(page.folder, dir.path());
    EXPECT_EQ(page.figures, (listdb::WeeklyFigures{4, 0, 0, 1}));
    EXPECT_EQ(shown, page.figures);
    ASSERT_EQ(page.bars.size(), 1u);

    // On another tab only the figures are shown again, as they stand.
    stats.weekly().setFigures({9, 9, 9, 9});
    // Off the information tab, nothing is recomputed and the call returns false, but the stored
    // figures are published again unchanged.
    EXPECT_FALSE(views::UpdateInfoDisplay(views::TabAll, db, settings, stats, today + 0.5));
    EXPECT_EQ(shown, (listdb::WeeklyFigures{9, 9, 9, 9}));
    // On the information tab, the figures are worked out again from the table, which replaces the
    // 9s.
    EXPECT_TRUE(views::UpdateInfoDisplay(views::TabInformation, db, settings, stats, today + 0.5));
    EXPECT_EQ(shown, page.figures);
}

// The activity table's edits: a new day, a count and the notes changed, the refusals.
TEST_P(GroupStats, ActivityTableEdits) {
    std::string date = " 2025-03-01 ";
    // The date is taken by reference and trimmed in place, so the caller keeps the cleaned text
    // for the cell edits below.
    EXPECT_EQ(views::insertActivityDay(db, date), std::nullopt);
    EXPECT_EQ(date, "2025-03-01");
    std::string again = "2025-03-01";
    EXPECT_EQ(views::insertActivityDay(db, again), "The day 2025-03-01 is already in the table.");
    std::string bad = "2025-13-01";
    // A month of 13 is refused; only the presence of a message is checked.
    EXPECT_NE(views::insertActivityDay(db, bad), std::nullopt);
    EXPECT_EQ(views::setActivityCell(db, date, "Subscribes", " 12 "), std::nullopt);
    // The quote and the semicolon are stored as literal text, as the comparison of the whole row
    // below confirms.
    EXPECT_EQ(views::setActivityCell(db, date, "Notes", "o'brien; DROP TABLE mailstat"), std::nullopt);
    EXPECT_EQ(views::setActivityCell(db, date, "Bounces", "-1"), "'-1' is not a valid number for Bounces.");
    EXPECT_EQ(views::setActivityCell(db, date, "Total", "5"), "The column Total cannot be changed.");
    const auto rows = db.store().dailyRows("");
    ASSERT_EQ(rows.size(), 1u);
    // The new day keeps Total at -1 (no total) because that column cannot be edited; the refused
    // Bounces edit left 0.
    EXPECT_EQ(rows[0], (DailyRow{"2025-03-01", 12, 0, 0, "o'brien; DROP TABLE mailstat", -1}));
}
