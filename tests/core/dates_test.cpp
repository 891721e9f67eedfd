// Day numbers counted from 1899-12-30, the ISO date text and the current date-time text.
#include "core/dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <vector>

using namespace orv::core;

// Each case is checked both ways, so dayNumber and dateFromDayNumber must be exact inverses, also
// before the start day. Worked numbers: 1899-12-31 is 1 and 1900-01-01 is 2; adding 31 days of
// January and 28 of February puts 1900-03-01 at 2 + 31 + 28 = 61, so 1900 is counted as a common
// year.
TEST(Dates, DayNumbersCountFrom18991230) {
    struct Case {
        Date date;
        long day;
    };
    const std::vector<Case> cases = {
        {{1899, 12, 30}, 0},   {{1899, 12, 29}, -1},   {{1900, 1, 1}, 2},       {{1900, 3, 1}, 61},
        {{2000, 1, 1}, 36526}, {{2000, 2, 29}, 36585}, {{2024, 12, 31}, 45657},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dayNumber(c.date), c.day) << dateText(c.date);
        EXPECT_EQ(dateFromDayNumber(c.day), c.date) << c.day;
    }
}

// The date is read from the start of the text, and a time after a blank or a 'T' is allowed.
// Anything else is rejected: text right after the day, a fifth digit in the day, another order,
// and days past the month's end such as 2023-02-29 or 2024-04-31.
TEST(Dates, DateText) {
    EXPECT_EQ(dateText(Date{2024, 3, 7}), "2024-03-07");
    EXPECT_EQ(parseDateText("2024-03-07"), (Date{2024, 3, 7}));
    EXPECT_EQ(parseDateText("2024-03-07 13:45:00"), (Date{2024, 3, 7}));
    EXPECT_EQ(parseDateText("2024-03-07T13:45:00"), (Date{2024, 3, 7}));
    EXPECT_EQ(parseDateText("2024-02-29"), (Date{2024, 2, 29}));
    for (const std::string bad :
         {"", "2023-02-29", "2024-13-01", "2024-04-31", "07/03/2024", "today", "2023-01-011", "2024-03-07x"})
        EXPECT_FALSE(parseDateText(bad).has_value()) << bad;
}

TEST(Dates, DateTimeStringIsShortDateBlankLongTime) {
    // Today's date is read before and after the call, so the test also passes when midnight falls
    // between them.
    const Date before = today();
    const std::string now = getdatetimestring();
    const Date after = today(); // around midnight the text may hold either day
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << now;
    auto date = parseDateText(now);
    ASSERT_TRUE(date.has_value()) << now;
    EXPECT_TRUE(*date == before || *date == after) << now;
}

// The plain forms take a quick path, the others scanf and printf: both give what the texts say.
TEST(Dates, DateTimeTextsEachWay) {
    struct Case {
        const char *text;
        // An empty optional means parseDateTimeText must reject the text.
        std::optional<DateTime> parsed;
    } cases[] = {
        {"2024-03-07 13:45:09", DateTime{{2024, 3, 7}, 13, 45, 9}},
        {"2024-03-07T13:45:09", DateTime{{2024, 3, 7}, 13, 45, 9}},
        {"2024-03-07 13:45:09 +0100", DateTime{{2024, 3, 7}, 13, 45, 9}},
        {"2024-03-07 13:45", DateTime{{2024, 3, 7}, 13, 45, 0}},
        {"2024-03-07 9:05:01", DateTime{{2024, 3, 7}, 9, 5, 1}},
        {"2024-03-07 24:00:00", DateTime{{2024, 3, 7}, 0, 0, 0}}, // a time out of range is dropped
        {"2024-03-07", DateTime{{2024, 3, 7}, 0, 0, 0}},
        {" 2024-03-07", DateTime{{2024, 3, 7}, 0, 0, 0}},
        {"2024-3-7", DateTime{{2024, 3, 7}, 0, 0, 0}},
        {"2024-03-07x", std::nullopt},
        {"2024-02-30 10:00:00", std::nullopt},
        {"abcd-03-07", std::nullopt},
    };
    for (const Case &c : cases) {
        auto t = parseDateTimeText(c.text);
        ASSERT_EQ(t.has_value(), c.parsed.has_value()) << c.text;
        if (t) {
            EXPECT_EQ(t->date, c.parsed->date) << c.text;
            // The three time fields are compared as one vector, so a failure prints all of them at
            // once.
            EXPECT_EQ(std::vector<int>({t->hour, t->minute, t->second}),
                      std::vector<int>({c.parsed->hour, c.parsed->minute, c.parsed->second}))
                << c.text;
        }
    }
    // Output side: month, day and time parts are padded to two digits. The year is padded to four
    // digits but never cut when it is longer. An hour of 100 is printed as it is, whereas the
    // parser turns 24:00:00 into midnight.
    EXPECT_EQ(dateTimeText(DateTime{{2024, 3, 7}, 13, 5, 9}), "2024-03-07 13:05:09");
    EXPECT_EQ(dateText(Date{5, 1, 2}), "0005-01-02");
    EXPECT_EQ(dateText(Date{12345, 1, 1}), "12345-01-01");
    EXPECT_EQ(dateTimeText(DateTime{{2024, 3, 7}, 100, 0, 0}), "2024-03-07 100:00:00");
}
