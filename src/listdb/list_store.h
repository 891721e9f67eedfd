// The storage seam of the list tables: the operations the core needs of them, with one
// implementation per engine (the table files of a database folder, a PostgreSQL database). Above
// src/listdb no code names an engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::listdb {

// One row of the daily statistics table.
struct DailyRow {
    std::string Date; // "YYYY-MM-DD"
    long long Subscribes = 0, Unsubscribes = 0, Bounces = 0;
    std::string Notes;
    long long Total = -1; // -1: no total recorded that day
    bool operator==(const DailyRow &) const = default;
};

// One row of the group statistics table.
struct GroupDayRow {
    std::string Date; // "YYYY-MM-DD"
    std::string Category;
    long long Count = 0;
    bool operator==(const GroupDayRow &) const = default;
};

// The counts of one day to add to the statistics.
struct StatCounts {
    std::string date; // "YYYY-MM-DD"
    int subscribes = 0, unsubscribes = 0, bounces = 0;
    std::optional<std::int64_t> total; // the day's Total, when known (today)
    // Subscribes per group; groups differ in more than ASCII letter case.
    std::vector<std::pair<std::string, int>> groups;
};

class ListStore {
public:
    virtual ~ListStore() = default;

    // The engine's name for messages ("SQLite", "PostgreSQL").
    virtual const char *engine() const = 0;

    // Adds the counts to the day's row, made with zero counts and no total when missing, and to the
    // day's row of each group (matched ignoring ASCII letter case; a new row keeps the spelling
    // given). Inside the caller's transaction when one is open, else in one of its own. A group row
    // that cannot be written leaves the day's count: its error is returned, not thrown.
    virtual std::vector<std::string> addStatCounts(const StatCounts &counts) = 0;
    // The daily rows in date order from that day on ("" for all).
    virtual std::vector<DailyRow> dailyRows(const std::string &fromDate) = 0;
    // The group rows in the order of day and group.
    virtual std::vector<GroupDayRow> groupRows() = 0;
};

} // namespace orv::listdb
