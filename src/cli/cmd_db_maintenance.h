// The maintenance subcommands of `orvantis db`: repair, optimize, rename, recent. cmd_db.cpp
// dispatches to them; each gets the arguments after its own name.
#pragma once

#include "cli/command.h"
#include "cli/list_session.h"

#include <string>
#include <vector>

namespace orv::cli {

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
