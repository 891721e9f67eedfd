// The outside-change watch over the attached table files' data versions.
#include "listdb/change_watch.h"

#include "listdb/sql.h"

namespace orv::listdb {

namespace {
// -1 when the schema is not attached (a closed table, a database being opened).
std::int64_t dataVersion(sqlite3 *db, const char *schema) {
    try {
        return queryInt(db, std::string("PRAGMA ") + schema + ".data_version").value_or(-1);
    } catch (const SqlError &) {
        return -1;
    }
}
} // namespace

ChangeWatch::Versions ChangeWatch::read(sqlite3 *db) {
    return {dataVersion(db, "mailist"), dataVersion(db, "mailstat"), dataVersion(db, "mailsubs"),
            dataVersion(db, "mailschd")};
}

std::int64_t ChangeWatch::ownWrites(sqlite3 *db) {
    return db ? sqlite3_total_changes64(db) : -1;
}

void ChangeWatch::reset(sqlite3 *db) {
    db_ = db;
    seen_ = db ? read(db) : Versions{};
}

OutsideChanges ChangeWatch::poll(sqlite3 *db) {
    if (db != db_) {
        reset(db);
        return {};
    }
    if (!db)
        return {};
    const Versions now = read(db);
    // A table that was not attached at the last look (or is not now) is a start, not a change.
    auto moved = [](std::int64_t before, std::int64_t after) {
        return before >= 0 && after >= 0 && before != after;
    };
    OutsideChanges changes;
    changes.entries = moved(seen_.entries, now.entries);
    changes.figures =
        moved(seen_.statistics, now.statistics) || moved(seen_.groupStatistics, now.groupStatistics);
    changes.schedules = moved(seen_.schedules, now.schedules);
    seen_ = now;
    return changes;
}

} // namespace orv::listdb
