// `orvantis db repair|optimize|rename|recent`: the database maintenance of the command line.
#include "cli/cmd_db_maintenance.h"
#include "cli/request_checks.h"

#include "listdb/maintenance.h"

#include <functional>
#include <iostream>

namespace orv::cli {

namespace {
// A maintenance run on the open database (the dispatcher saves it after); work tells whether it
// succeeded. A list on a server has no table files: the work refuses it and nothing is saved.
Work maintain(const std::vector<std::string> &raw, const std::function<bool()> &work) {
    // No options and no positional arguments, so any extra word is refused while parsing, before
    // the Work runs.
    Args args(raw, {});
    args.requirePositional(0, 0);
    // work runs inside the Work; its bool picks the exit code.
    return [=](CommandContext &ctx) {
        const int exit = work() ? ExitOk : ExitFailed;
        // With table files the exit code goes back unchanged, even after a failed run, so the
        // dispatcher still saves; a server list goes through skipSave, so nothing is written.
        return ctx.app.db.store().keepsTableFiles() ? exit : ctx.skipSave(exit);
    };
}
} // namespace

// The repair outcome becomes ExitFailed only for RepairOutcome::Failed; every other outcome gives
// ExitOk.
Work dbRepair(CommandContext &ctx, const std::vector<std::string> &raw) {
    // Declining the question is not a failure; a repair that reported an error is.
    return maintain(raw, [&] {
        return listdb::RepairDatabase(ctx.app.db, ctx.app.services, true) != listdb::RepairOutcome::Failed;
    });
}

// OptimiseDatabase's own bool is the success, so a declined question gives whatever it returns.
Work dbOptimize(CommandContext &ctx, const std::vector<std::string> &raw) {
    return maintain(raw, [&] { return listdb::OptimiseDatabase(ctx.app.db, ctx.app.services, true); });
}

// Control characters in the name are refused at parse time, so the Work only sets the field, and
// the dispatcher's save writes it.
Work dbRename(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    refuseControlChars(args.positional()[0]);
    return [=](CommandContext &ctx) mutable -> int {
        // The name given takes the place of the input box; it reaches DBInfo.ddt with the save.
        ctx.app.db.DatabaseName = args.positional()[0];
        return ExitOk;
    };
}

// Needs::Nothing: only the settings folder's recent list is read, no database is opened.
Work dbRecent(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--prune"});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) -> int {
        const std::string file = listdb::recentListFile(ctx.app.settings.settingsFolder());
        listdb::RecentDatabases recent;
        // UpdateRecentList(prune) gives the items that are printed; with --prune the pruned list
        // is then saved.
        recent.load(file);
        const bool prune = args.flag("--prune");
        for (const auto &item : recent.UpdateRecentList(prune).items)
            std::cout << item.caption << "\t" << item.folder << "\n";
        // Without --prune the file is never written, so a plain listing cannot fail after
        // printing.
        if (prune && !recent.save(file)) {
            std::cerr << "ERROR: cannot write " << file << "\n";
            return ExitFailed;
        }
        return ExitOk;
    };
}

// Built once on the first call; the returned reference stays valid for the rest of the program.
const std::vector<DbSubcommand> &dbMaintenanceCommands() {
    static const std::vector<DbSubcommand> commands = {
        {"repair", "check every table and rebuild the damaged ones", Needs::ListWrite,
         "Usage: orvantis db repair\n\n"
         "Asks whether to repair the database, then checks every table file of the open database\n"
         "(entries, statistics, mail log, group statistics, schedule) and rebuilds a damaged one from\n"
         "its readable rows, keeping the damaged file beside it. The repair log goes to log.txt when\n"
         "MaintainLog is on. Answer with --yes / --no. A list on PostgreSQL has no table files: the\n"
         "command says so and fails (exit 1) without changing anything.\n",
         dbRepair},
        {"optimize", "repair, then reclaim unused space in every table", Needs::ListWrite,
         "Usage: orvantis db optimize\n\n"
         "Runs the repair (asking first), then, after a second question, rebuilds every table file to\n"
         "reclaim unused disk space. Answer with --yes / --no. Refused (exit 1) for a list on\n"
         "PostgreSQL, whose server keeps its own storage.\n",
         dbOptimize},
        {"rename", "set the database's name", Needs::ListWrite,
         "Usage: orvantis db rename NAME\n\n"
         "Sets the name of the open database (DatabaseName in DBInfo.ddt, or on the server for a\n"
         "list on PostgreSQL), as shown by `orvantis db info` and in the recent-databases list.\n",
         dbRename},
        {"recent", "list the recent databases", Needs::Nothing,
         "Usage: orvantis db recent [--prune]\n\n"
         "Prints the recent-databases list (recent.txt of the settings folder), most recent first, one\n"
         "line each: the caption (database name and folder, or the folder) and the folder, separated by\n"
         "a tab. --prune first drops the folders that no longer hold a database and saves the list.\n",
         dbRecent},
    };
    return commands;
}

} // namespace orv::cli
