// Daily and per-group statistics of the list (mailstat, mailsubs): the one writer AddStatRecord, the
// last-seven-days figures kept in memory for the information page, and a reader of the daily rows.
#pragma once

#include "listdb/list_store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Clock;
class Logs;
} // namespace orv::core

namespace orv::listdb {

class Database;

// Event codes of AddStatRecord.
enum StatCode : int {
    StatSubscribe = 1,
    StatUnsubscribe = -1,
    StatBounce = 9,
    StatTotalOnly = -9, // no event: only today's total is refreshed
};

// Day number of 1981-04-24: a date text naming an earlier day counts today.
inline constexpr long kFirstStatDay = 29700;

// The figures of the last seven days shown on the information page.
struct WeeklyFigures {
    int subscribes = 0, unsubscribes = 0, bounces = 0;
    int movement = 0; // change of the list size over about a week
    bool operator==(const WeeklyFigures &) const = default;
};

// The last-seven-days figures as program state: recomputed by the information page, advanced one by
// one as events happen, shown through one change notification (UpdateWeeklyStatsDisplay).
class WeeklyStats {
public:
    using Listener = std::function<void(const WeeklyFigures &)>;

    const WeeklyFigures &figures() const { return figures_; }
    void setListener(Listener listener) { listener_ = std::move(listener); }
    // Replaces the figures after a recomputation (no notification: call UpdateWeeklyStatsDisplay).
    void setFigures(const WeeklyFigures &figures) { figures_ = figures; }
    // Adds 1 to the figure of a subscribe, unsubscribe or bounce code; other codes change nothing.
    void raise(int code);
    // Entries added (+) or removed (-) by the entry operations.
    void addMovement(int delta) { figures_.movement += delta; }
    // Hands the figures to the listener (the information page's labels).
    void UpdateWeeklyStatsDisplay() const;

    // The movement label: "+5", "0", "-3".
    static std::string movementText(int movement);

private:
    WeeklyFigures figures_;
    Listener listener_;
};

// The day an event counts on (day number from 1899-12-30): the date part of DateText ("YYYY-MM-DD"
// with or without a time); today when the text is empty or unreadable, before kFirstStatDay or
// after today.
long statDayFor(const std::string &DateText, long today);

// Statistics recording on one list database. Keeps the weekly figures of that database.
class Statistics {
public:
    explicit Statistics(Database &db, core::Logs *logs = nullptr);
    Statistics(const Statistics &) = delete;
    Statistics &operator=(const Statistics &) = delete;

    // Counts one event (StatCode) on the day of DateText; for StatSubscribe with a group, also on
    // that day's row of the group. Any failure is swallowed: statistics never stop a request.
    void AddStatRecord(StatCode Code, const std::string &DateText = "", const std::string &Group = "");

    // A long run's batch (an import): from beginBatch on, the counts are gathered in memory and
    // written by writeBatch inside the batch's transaction just before it commits, one row update
    // per day and group instead of one per request; the rows come out as if written one by one, and
    // commit with the batch's entries. dropBatch forgets them when the batch is rolled back. Both
    // end the gathering.
    void beginBatch();
    void writeBatch();
    void dropBatch();

    WeeklyStats &weekly() { return weekly_; }
    const WeeklyStats &weekly() const { return weekly_; }

    // The daily rows in date order, from the given day on (all when empty).
    std::vector<DailyRow> dailyRows(std::optional<long> fromDay = std::nullopt) const;
    // The group rows in the order of day and group.
    std::vector<GroupDayRow> groupRows() const;

    // The clock's day number; tests set a fixed today (or a clock).
    void setTodayProvider(std::function<long()> today) { today_ = std::move(today); }
    void setClock(const core::Clock &clock) { clock_ = &clock; }
    long todayDay() const;

private:
    void record(int code, long day, long today, const std::string &group);
    void gather(int code, long day, long today, const std::string &group);
    // Writes the counts of one day (and of its groups): a failure undoes this count only; a group
    // row that fails leaves the day's count.
    struct GroupCount {
        std::string group;
        int count = 0;
    };
    using GroupCounts = std::map<std::string, GroupCount>; // by the group's ASCII lower case
    // total: today's entry count (no total on another day).
    void writeCounts(long day, int subs, int unsubs, int bounces, std::optional<std::int64_t> total,
                     const GroupCounts &groups);

    // The counts gathered in a batch: per day, and per day and group (groups compare without case,
    // as the table's rows are matched; the first spelling is written).
    struct DayCounts {
        int subs = 0, unsubs = 0, bounces = 0;
        std::optional<std::int64_t> total; // today's total as last counted
        GroupCounts groups;
    };
    bool batching_ = false;
    std::map<long, DayCounts> batch_;

    Database &db_;
    core::Logs *logs_;
    WeeklyStats weekly_;
    std::function<long()> today_;
    const core::Clock *clock_;
};

// The batch of one commit (beginBatch above) as a scope: write() just before the caller commits;
// a scope left without it (the commit did not happen) drops the batch's counts.
class StatBatch {
public:
    explicit StatBatch(Statistics &stats) : stats_(&stats) { stats.beginBatch(); }
    ~StatBatch() {
        if (stats_)
            stats_->dropBatch();
    }
    StatBatch(const StatBatch &) = delete;
    StatBatch &operator=(const StatBatch &) = delete;
    void write() {
        if (stats_)
            stats_->writeBatch();
        stats_ = nullptr;
    }

private:
    Statistics *stats_;
};

} // namespace orv::listdb
