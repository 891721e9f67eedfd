// `orvantis log show [--tail N] | clear | save FILE`: the change log (log.txt of the database folder).
#include "cli/commands.h"

#include "views/log_files.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis log show [--tail N]\n"
                     "       orvantis log clear\n"
                     "       orvantis log save FILE\n\n"
                     "The change log, log.txt of the database folder: one line per change of the list.\n"
                     "  show    prints it (--tail N: the last N lines)\n"
                     "  clear   deletes it after the question\n"
                     "  save    copies it to FILE\n";

} // namespace

// Accepts one or two positionals and validates the action, its argument count and --tail before
// returning the work.
Work logRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--tail"});
    args.requirePositional(1, 2);
    const std::string action = args.positional()[0];
    // Only save takes a second positional, the FILE. For example, "show x" is refused with "show
    // takes no further arguments".
    const size_t wanted = action == "save" ? 2 : 1;
    if (action != "show" && action != "clear" && action != "save")
        throw UsageError("unknown action " + action);
    if (args.positional().size() != wanted)
        throw UsageError(action == "save" ? "save needs the FILE" : action + " takes no further arguments");
    int tail = 0;
    if (auto t = args.value("--tail")) {
        if (action != "show")
            throw UsageError("--tail belongs to show");
        try {
            size_t used = 0;
            // used catches trailing text: "5x" parses 5 but uses only one of two characters and is
            // refused. "0" is refused by tail < 1. Text that stoi cannot parse or that overflows
            // int throws, and the catch turns every one of these into the same usage error.
            tail = std::stoi(*t, &used);
            if (used != t->size() || tail < 1)
                throw std::invalid_argument(*t);
        } catch (const std::exception &) {
            throw UsageError("--tail needs a whole number of at least 1");
        }
    }

    return [=](CommandContext &ctx) mutable -> int {
        views::ProcessLog log(ctx.app.db.folder(), ctx.app.settings, ctx.op);
        if (action == "clear")
            return log.clearAll() || ctx.op.mode() == AnswerMode::No ? ExitOk : ExitFailed;
        // Reading only: the question about logging being off belongs to the desktop's page.
        if (!log.read())
            return ExitFailed;
        if (action == "show") {
            // tail stays 0 when --tail is not given.
            std::cout << log.tail(tail);
            return ExitOk;
        }
        // Save writes the text that read() loaded to the second positional.
        return views::saveTextToFile(ctx.op, args.positional()[1], log.text) ? ExitOk : ExitFailed;
    };
}

std::string logUsage() {
    return kUsage;
}

} // namespace orv::cli
