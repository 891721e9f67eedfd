// The list session of the database commands: the settings, the recent-databases list and the list
// database of the stored DBPath, wired the way the desktop wires them.
#pragma once

#include "cli/command.h"
#include "cli/session.h"
#include "listdb/database.h"
#include "listdb/open_database.h"
#include "listdb/recent_databases.h"
#include "listdb/statistics.h"

namespace orv::cli {

// The settings, the recent-databases list and the list database of the stored DBPath, wired the way
// the desktop wires them: opening puts the folder on the recent list, saving records today's total.
class ListSession {
public:
    explicit ListSession(CliContext &ctx);
    // Loads the settings and the recent list and opens the database (questions answered by
    // --yes/--no). False, with an error on stderr, when no database could be opened.
    bool open();
    // SaveDatabase with the entry count refreshed from the table; throws on failure.
    void saveDatabase();
    // saveDatabase and recent.txt; false (error on stderr) when the database could not be saved.
    bool save();

    CliSession session;
    listdb::Database db;
    listdb::Statistics stats;
    listdb::RecentDatabases recent;
    listdb::DbContext dbctx;
};

} // namespace orv::cli
