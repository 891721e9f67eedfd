// The maintenance subcommands of `orvantis db`: repair, optimize, rename, recent. cmd_db.cpp
// dispatches to them; each gets the arguments after its own name.
#pragma once

#include "cli/command.h"
#include "cli/session.h"
#include "listdb/database.h"
#include "listdb/open_database.h"
#include "listdb/recent_databases.h"
#include "listdb/statistics.h"

#include <string>
#include <vector>

namespace orv::cli {

// The settings, the recent-databases list and the list database of the stored DBPath, wired the way
// the desktop wires them: opening puts the folder on the recent list, saving records today's total.
class ListSession {
public:
    explicit ListSession(CliContext &ctx);
    // Loads the settings and the recent list and opens the database (questions answered by
    // --yes/--no). False, with an error on stderr, when no database could be opened.
    bool open();
    // SaveDatabase and recent.txt; false (error on stderr) when the database could not be saved.
    bool save();

    CliSession session;
    listdb::Database db;
    listdb::Statistics stats;
    listdb::RecentDatabases recent;
    listdb::DbContext dbctx;
};

int dbRepair(CliContext &ctx, const std::vector<std::string> &args);
int dbOptimize(CliContext &ctx, const std::vector<std::string> &args);
int dbRename(CliContext &ctx, const std::vector<std::string> &args);
int dbRecent(CliContext &ctx, const std::vector<std::string> &args);

struct DbMaintenanceCommand {
    const char *name;
    const char *summary;
    const char *usage;
    int (*run)(CliContext &ctx, const std::vector<std::string> &args);
};

// The four subcommands in the order they are listed.
const std::vector<DbMaintenanceCommand> &dbMaintenanceCommands();

} // namespace orv::cli
