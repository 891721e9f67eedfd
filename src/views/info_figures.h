// The information page: the last-seven-days figures walked from the daily statistics, the bar series
// of the list size (one bar per seven days over about two years, runs of zeros shown once), the
// folder label's shortening, and the page's figures together.
#pragma once

#include "listdb/statistics.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
}
namespace orv::listdb {
class Database;
}

namespace orv::views {

// Subscribes, unsubscribes and bounces of today and the six days before, and the movement:
// entryCount minus the oldest total recorded within the walk (0 when none was recorded).
listdb::WeeklyFigures lastSevenDays(const std::vector<listdb::DailyRow> &rows, long today,
                                    std::int64_t entryCount);

struct Bar {
    std::string label; // the record's date, "YYYY-MM-DD"
    long long value = 0;
};
// The bars of the "Mailing List Entries" chart; now is the current day serial.
std::vector<Bar> entriesBars(const std::vector<listdb::DailyRow> &rows, double now);

// The folder shortened one directory level at a time until fits says the text fits the label.
std::string shortenFolder(const std::string &path, const std::function<bool(const std::string &)> &fits);

struct InfoPage {
    std::string databaseName;
    std::string folder;
    std::int64_t entries = 0;
    int groups = 0;
    listdb::WeeklyFigures figures;
    std::vector<Bar> bars;
};

// UpdateInfoDisplay's figures: the entry count from SQL, the groups of the group list, the folder
// as given, the recomputed weekly figures (stored into the statistics' weekly state and shown
// through UpdateWeeklyStatsDisplay) and the bars.
InfoPage UpdateInfoDisplay(listdb::Database &db, core::Settings &settings, listdb::Statistics &stats,
                           double now);
// As the list view calls it on a change of tab: on any tab but the information page only the four
// figures are shown again (nullopt).
std::optional<InfoPage> UpdateInfoDisplay(int tab, listdb::Database &db, core::Settings &settings,
                                          listdb::Statistics &stats, double now);

} // namespace orv::views
