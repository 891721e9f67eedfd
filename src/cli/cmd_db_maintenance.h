// The maintenance subcommands of `orvantis db`: repair, optimize, rename, recent. cmd_db.cpp
// dispatches to them; each gets the arguments after its own name.
#pragma once

#include "cli/command.h"

#include <string>
#include <vector>

namespace orv::cli {

Work dbRepair(CommandContext &ctx, const std::vector<std::string> &args);
Work dbOptimize(CommandContext &ctx, const std::vector<std::string> &args);
Work dbRename(CommandContext &ctx, const std::vector<std::string> &args);
Work dbRecent(CommandContext &ctx, const std::vector<std::string> &args);

// A subcommand of `orvantis db` with what it needs opened.
struct DbSubcommand {
    const char *name;
    const char *summary;
    Needs needs;
    const char *usage;
    CommandRun run;
};

// The four subcommands in the order they are listed.
const std::vector<DbSubcommand> &dbMaintenanceCommands();

} // namespace orv::cli
