// The statistics window as data: the daily activity series, the per-group subscription series, the
// group-membership slices, the display-days choices with their paging, date ranges, and the exports
// of a series as a CSV file.
#pragma once

#include "listdb/statistics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Operator;
}
namespace orv::listdb {
class Database;
}

namespace orv::views {

// "Display 30 days" 30 ... "Display all entries" 0 (no paging); the default is the third.
struct DisplayDays {
    const char *text;
    int points; // points per page; 0: everything on one page
};
const std::vector<DisplayDays> &displayDaysChoices();
inline constexpr int kDefaultDisplayDays = 2;

// The points of a page: page 0 holds the last pointsPerPage points (the newest), page 1 the ones
// before, and so on; pointsPerPage 0 gives every point on page 0.
struct PageRange {
    size_t first = 0, count = 0;
};
PageRange pageOf(size_t pointCount, int pointsPerPage, int page);
int pageCount(size_t pointCount, int pointsPerPage);

// Daily rows within an inclusive range of dates ("YYYY-MM-DD"; empty: open).
std::vector<listdb::DailyRow> rowsBetween(const std::vector<listdb::DailyRow> &rows, const std::string &from,
                                          const std::string &to);

struct Series {
    std::string title;
    std::vector<std::string> labels; // x labels
    std::vector<long long> values;
};

// "Subscribes", "Unsubscribes" and, with showBounces, "Bounces", one point per daily row.
std::vector<Series> activitySeries(const std::vector<listdb::DailyRow> &rows, bool showBounces);

// "Groups by Date": for each group (every group of the list for "All Groups", else the one chosen)
// with per-group rows, a series titled with the group: a first point one day before its first row
// with 0, then one point per row. A single chosen group without rows gives the information message;
// in the all-groups drawing such groups are left out.
inline const char *kAllGroups = "All Groups";
std::vector<Series> groupSeries(listdb::Database &db, const std::vector<std::string> &groupList,
                                const std::string &chosen, core::Operator &op, const std::string &from = "",
                                const std::string &to = "");

// The "Group Activity" grid: every per-group row, by group (letter case ignored), then by date.
struct GroupActivityRow {
    std::string date, group;
    long long subscribes = 0;
};
std::vector<GroupActivityRow> groupActivity(listdb::Database &db);

// The same rows under one heading per group (letter case ignored, the first spelling shown), with
// the group's sum of subscribes.
struct GroupActivityGroup {
    std::string group;
    long long subscribes = 0;
    std::vector<GroupActivityRow> days;
};
std::vector<GroupActivityGroup> groupedActivity(const std::vector<GroupActivityRow> &rows);

struct Slice {
    std::string group;
    std::int64_t entries = 0;
};
// "Group Membership": one slice per group of the list with at least one entry.
std::vector<Slice> membershipSlices(listdb::Database &db, const std::vector<std::string> &groupList);

// A table written as CSV (RFC 4180: fields with a comma, quote or line break quoted, quotes doubled,
// CRLF line ends). Throws std::runtime_error when the file cannot be written.
void writeCsv(const std::string &path, const std::vector<std::string> &header,
              const std::vector<std::vector<std::string>> &rows);

} // namespace orv::views
