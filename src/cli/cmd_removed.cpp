// `orvantis removed list | reprocess` and `orvantis bounced list | reprocess`: the addresses removed
// by unsubscribe requests (Removed.txt) and for frequent bounces (Bounced.txt), and removing them again.
#include "cli/commands.h"

#include "views/log_files.h"

#include <iostream>

namespace orv::cli {

namespace {
// The removed and bounced commands share this code. choice selects which file cmbRemovalsChange
// loads into lines, and a load that fails exits 1 before either action runs.
Work removalFile(CommandContext &, const std::vector<std::string> &raw, int choice) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    const std::string action = args.positional()[0];
    if (action != "list" && action != "reprocess")
        throw UsageError("unknown action " + action);
    return [=](CommandContext &ctx) mutable -> int {
        views::RemovalLists lists(ctx.app.db.folder(), ctx.op);
        if (!lists.cmbRemovalsChange(choice))
            return ctx.skipSave(ExitFailed);
        if (action == "list") {
            for (const auto &l : lists.lines)
                std::cout << l << "\n";
            return ctx.skipSave(ExitOk);
        }
        views::Importer importer(*ctx.app.entries, ctx.progress());
        // An empty result means reprocessing could not run, and the command exits 1.
        auto result = lists.reprocess(importer);
        if (!result)
            return ctx.skipSave(ExitFailed);
        std::cout << result->processed << " addresses reprocessed"
                  << (result->cancelled ? " (cancelled)" : "") << "\n";
        if (result->failed > 0)
            std::cerr << result->failed << " of them failed (see `orvantis errors list`)\n";
        // A cancelled run is reported on the line above, but only stopped or failed requests make
        // the exit 1.
        return !result->stopped && result->failed == 0 ? ExitOk : ExitFailed;
    };
}

// Builds both commands' help from the command word, the file name and the removal reason. Only
// these three parts differ between the two texts.
std::string usage(const char *command, const char *file, const char *why) {
    return std::string("Usage: orvantis ") + command + " list\n       orvantis " + command +
           " reprocess\n\n"
           "list prints " +
           file + " of the database folder: the addresses removed " + why +
           ", one a line.\n"
           "reprocess removes every one of them from the list again, as an import of removals would (no\n"
           "acknowledgements, the reason \"Reprocessing of removed addresses\"), after the question\n"
           "(--yes / --no).\n";
}
} // namespace

Work removedRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return removalFile(ctx, a, views::RemovedByUnsubscribe);
}
Work bouncedRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return removalFile(ctx, a, views::RemovedForBounces);
}
std::string removedUsage() {
    return usage("removed", "Removed.txt", "by unsubscribe requests");
}
std::string bouncedUsage() {
    return usage("bounced", "Bounced.txt", "for frequent bounces");
}

} // namespace orv::cli
