// Notices what other programs (the command line, a cron job) committed to the open list's table
// files since the last look, so a window can show the list as it is without reading it again
// whenever nothing changed.
#pragma once

#include "listdb/outside_changes.h"

#include <sqlite3.h>

#include <cstdint>

namespace orv::listdb {

// SQLite's data_version of a table file changes only when another connection commits to it, so this
// connection's own writes are never reported. Cheap enough to poll whenever the program is idle.
// Not thread-safe: used from the thread of the connection.
class ChangeWatch {
public:
    // The versions as they are now become the starting point (after a database was opened).
    void reset(sqlite3 *db);
    // What others committed since the last look; a new connection counts as a fresh start and
    // reports nothing. A table file that is not attached reports nothing.
    OutsideChanges poll(sqlite3 *db);

    // A mark of the writes made through this connection so far: a command that leaves it as it was
    // changed nothing.
    static std::int64_t ownWrites(sqlite3 *db);

private:
    struct Versions {
        std::int64_t entries = -1, statistics = -1, groupStatistics = -1, schedules = -1;
    };
    static Versions read(sqlite3 *db);

    sqlite3 *db_ = nullptr;
    Versions seen_;
};

} // namespace orv::listdb
