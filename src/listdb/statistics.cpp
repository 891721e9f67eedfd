// Statistics recording: the day rules, the daily and per-group rows, and the last-seven-days figures.
#include "listdb/statistics.h"

#include "core/dates.h"
#include "core/logs.h"
#include "listdb/database.h"
#include "listdb/sql.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace orv::listdb {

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

std::string WeeklyStats::movementText(int movement) {
    return movement > 0 ? "+" + std::to_string(movement) : std::to_string(movement);
}

long statDayFor(const std::string &DateText, long today) {
    auto date = core::parseDateText(DateText);
    if (!date)
        return today;
    long day = core::dayNumber(*date);
    if (day < kFirstStatDay || day > today)
        return today;
    return day;
}

// The statements of a count, prepared once per connection: an import counts every request. The
// group statements are made when first needed, so an older database without the group table still
// counts its days.
struct StatStatements {
    explicit StatStatements(sqlite3 *db)
        : handle(db),
          updateDay(db, "UPDATE mailstat SET Subscribes = coalesce(Subscribes, 0) + ?, "
                        "Unsubscribes = coalesce(Unsubscribes, 0) + ?, Bounces = coalesce(Bounces, 0) + ?, "
                        "Total = CASE WHEN ? THEN ? ELSE Total END WHERE Date = ?"),
          insertDay(db, "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) "
                        "VALUES (?, ?, ?, ?, ?)") {}
    Statement &bumpGroup() {
        if (!bumpGroup_)
            bumpGroup_.emplace(handle, "UPDATE mailsubs SET Count = coalesce(Count, 0) + ? "
                                       "WHERE Date = ? AND Category = ? COLLATE NOCASE");
        return *bumpGroup_;
    }
    Statement &insertGroup() {
        if (!insertGroup_)
            insertGroup_.emplace(handle, "INSERT INTO mailsubs (Date, Category, Count) VALUES (?, ?, ?)");
        return *insertGroup_;
    }

    sqlite3 *handle;
    Statement updateDay, insertDay;

private:
    std::optional<Statement> bumpGroup_, insertGroup_;
};

Statistics::Statistics(Database &db, core::Logs *logs) : db_(db), logs_(logs), clock_(&core::systemClock()) {}

Statistics::~Statistics() = default;

StatStatements &Statistics::sql() {
    if (!stmts_ || stmts_->handle != db_.handle())
        stmts_ = std::make_unique<StatStatements>(db_.handle());
    return *stmts_;
}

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

void Statistics::record(int code, long day, long today, const std::string &group) {
    GroupCounts groups;
    if (code == StatSubscribe && !group.empty())
        groups[std::string()] = {group, 1};
    writeCounts(day, code == StatSubscribe, code == StatUnsubscribe, code == StatBounce,
                day == today ? std::optional<std::int64_t>(db_.EntryCount) : std::nullopt, groups);
}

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

void Statistics::writeCounts(long day, int subs, int unsubs, int bounces, std::optional<std::int64_t> total,
                             const GroupCounts &groups) {
    const std::string date = core::dateText(core::dateFromDayNumber(day));
    sqlite3 *h = db_.handle();
    StatStatements &st = sql();
    auto run = [](Statement &s) {
        try {
            s.run();
        } catch (...) {
            s.reset();
            throw;
        }
        s.reset();
    };
    // Alone, the day's row and its group rows commit together. Inside a caller's transaction (a
    // request's, a scan pass's, an import batch's) no savepoint is needed: a statement that fails
    // undoes its own changes and leaves the transaction open, and an UPDATE that changed nothing
    // needs no undoing, so a failing day row undoes this count only and a failing group row leaves the
    // day's count.
    std::optional<Transaction> tx;
    if (sqlite3_get_autocommit(h))
        tx.emplace(h);
    st.updateDay.bind(1, subs).bind(2, unsubs).bind(3, bounces).bind(4, total ? 1 : 0);
    st.updateDay.bind(5, total.value_or(-1)).bind(6, date);
    run(st.updateDay);
    if (sqlite3_changes(h) == 0) {
        st.insertDay.bind(1, date).bind(2, subs).bind(3, unsubs).bind(4, bounces).bind(5, total.value_or(-1));
        run(st.insertDay);
    }
    for (const auto &[key, g] : groups) {
        // The subscribes happened: a group row that cannot be written leaves the day's count.
        try {
            Statement &bump = st.bumpGroup();
            bump.bind(1, g.count).bind(2, date).bind(3, g.group);
            run(bump);
            if (sqlite3_changes(h) == 0) {
                Statement &insert = st.insertGroup();
                insert.bind(1, date).bind(2, g.group).bind(3, g.count);
                run(insert);
            }
        } catch (const std::exception &e) {
            if (logs_)
                logs_->debug("AddStatRecord", std::string("group count error: ") + e.what());
        }
    }
    if (tx)
        tx->commit();
}

std::vector<DailyRow> Statistics::dailyRows(std::optional<long> fromDay) const {
    std::vector<DailyRow> rows;
    Statement q(db_.handle(), "SELECT Date, Subscribes, Unsubscribes, Bounces, Notes, Total FROM mailstat "
                              "WHERE Date >= ? ORDER BY Date");
    q.bind(1, fromDay ? core::dateText(core::dateFromDayNumber(*fromDay)) : std::string());
    while (q.step()) {
        DailyRow r;
        r.Date = q.getText(0);
        r.Subscribes = q.getInt64(1);
        r.Unsubscribes = q.getInt64(2);
        r.Bounces = q.getInt64(3);
        r.Notes = q.getText(4);
        r.Total = q.isNull(5) ? -1 : q.getInt64(5);
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace orv::listdb
