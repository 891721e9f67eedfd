// Statistics recording: the day rules, the daily and per-group rows, and the last-seven-days figures.
#include "listdb/statistics.h"

#include "core/dates.h"
#include "core/logs.h"
#include "listdb/database.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace orv::listdb {

// Codes other than these three, such as StatTotalOnly, leave the figures unchanged.
void WeeklyStats::raise(int code) {
    switch (code) {
    case StatSubscribe:
        ++figures_.subscribes;
        break;
    case StatUnsubscribe:
        ++figures_.unsubscribes;
        break;
    case StatBounce:
        ++figures_.bounces;
        break;
    default:
        break;
    }
}

void WeeklyStats::UpdateWeeklyStatsDisplay() const {
    if (listener_)
        listener_(figures_);
}

// Only a positive number gets a "+". Zero prints as "0", and a negative number keeps its own minus
// sign.
std::string WeeklyStats::movementText(int movement) {
    return movement > 0 ? "+" + std::to_string(movement) : std::to_string(movement);
}

// With today 45000, a date text naming day 29699 falls before kFirstStatDay and counts as 45000. A
// day after today also counts as today.
long statDayFor(const std::string &DateText, long today) {
    auto date = core::parseDateText(DateText);
    if (!date)
        return today;
    long day = core::dayNumber(*date);
    if (day < kFirstStatDay || day > today)
        return today;
    return day;
}

Statistics::Statistics(Database &db, core::Logs *logs) : db_(db), logs_(logs), clock_(&core::systemClock()) {}

// A provider set for tests takes precedence over the clock.
long Statistics::todayDay() const {
    return today_ ? today_() : core::todayDayNumber(*clock_);
}

void Statistics::AddStatRecord(StatCode Code, const std::string &DateText, const std::string &Group) {
    try {
        const long today = todayDay();
        const long day = statDayFor(DateText, today);
        if (batching_)
            gather(Code, day, today, Group);
        else
            record(Code, day, today, Group);
        // The figure follows its definition (today and the six days before), so an event dated
        // further back is counted on its day but not shown as recent.
        if (day >= today - 6)
            weekly_.raise(Code);
        // The listener is notified after every event, even one that changed no figure.
        weekly_.UpdateWeeklyStatsDisplay();
    } catch (const std::exception &e) {
        if (logs_)
            logs_->debug("AddStatRecord", std::string("error: ") + e.what());
    } catch (...) {
        core::debugCaught("AddStatRecord", logs_);
    }
}

namespace {
// SQLite's NOCASE folds ASCII letters only.
std::string asciiLower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}
} // namespace

// A direct write of one event. Only a subscribe with a group adds a group row, held under a single
// key since the map has one entry. Only an event dated today carries the list's entry count as
// total.
void Statistics::record(int code, long day, long today, const std::string &group) {
    GroupCounts groups;
    if (code == StatSubscribe && !group.empty())
        groups[std::string()] = {group, 1};
    writeCounts(day, code == StatSubscribe, code == StatUnsubscribe, code == StatBounce,
                day == today ? std::optional<std::int64_t>(db_.EntryCount) : std::nullopt, groups);
}

// Each boolean adds 0 or 1. g.group is set only when the count was 0, so "Sales" then "SALES" give
// key "sales", count 2 and spelling "Sales". The total is overwritten by each event of today, so
// the last count wins.
void Statistics::gather(int code, long day, long today, const std::string &group) {
    DayCounts &c = batch_[day];
    c.subs += code == StatSubscribe;
    c.unsubs += code == StatUnsubscribe;
    c.bounces += code == StatBounce;
    if (day == today)
        c.total = db_.EntryCount;
    if (code == StatSubscribe && !group.empty()) {
        GroupCount &g = c.groups[asciiLower(group)];
        if (g.count++ == 0)
            g.group = group;
    }
}

void Statistics::beginBatch() {
    batch_.clear();
    batching_ = true;
}

// Each day is written on its own. A day that throws a std::exception is logged and the later days
// are still written.
void Statistics::writeBatch() {
    batching_ = false;
    for (const auto &[day, c] : batch_) {
        try {
            writeCounts(day, c.subs, c.unsubs, c.bounces, c.total, c.groups);
        } catch (const std::exception &e) {
            if (logs_)
                logs_->debug("AddStatRecord", std::string("error: ") + e.what());
        }
    }
    batch_.clear();
}

void Statistics::dropBatch() {
    batch_.clear();
    batching_ = false;
}

// Day number to date text. The groups leave the map in the order of their lower-case keys.
// addStatCounts returns the group rows' errors, which are logged.
void Statistics::writeCounts(long day, int subs, int unsubs, int bounces, std::optional<std::int64_t> total,
                             const GroupCounts &groups) {
    StatCounts counts{core::dateText(core::dateFromDayNumber(day)), subs, unsubs, bounces, total, {}};
    for (const auto &[key, g] : groups)
        counts.groups.emplace_back(g.group, g.count);
    // The subscribes happened: a group row that cannot be written leaves the day's count.
    for (const std::string &error : db_.store().addStatCounts(counts))
        if (logs_)
            logs_->debug("AddStatRecord", "group count error: " + error);
}

std::vector<DailyRow> Statistics::dailyRows(std::optional<long> fromDay) const {
    // No day passes an empty date text, which reads every row.
    return db_.store().dailyRows(fromDay ? core::dateText(core::dateFromDayNumber(*fromDay)) : std::string());
}

std::vector<GroupDayRow> Statistics::groupRows() const {
    return db_.store().groupRows();
}

} // namespace orv::listdb
