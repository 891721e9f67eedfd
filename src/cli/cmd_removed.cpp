// `orvantis removed list` and `orvantis bounced list`: the addresses removed by unsubscribe requests
// (Removed.txt) and for frequent bounces (Bounced.txt).
#include "cli/commands.h"

#include "views/log_files.h"

#include <iostream>

namespace orv::cli {

namespace {
int listFile(CommandContext &ctx, const std::vector<std::string> &raw, int choice) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    if (args.positional()[0] != "list")
        throw UsageError("unknown action " + args.positional()[0]);
    if (!ctx.open())
        return ExitFailed;
    views::RemovalLists lists(ctx.app.db.folder(), ctx.op);
    if (!lists.cmbRemovalsChange(choice))
        return ExitFailed;
    for (const auto &l : lists.lines)
        std::cout << l << "\n";
    return ExitOk;
}

} // namespace

int removedRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return listFile(ctx, a, views::RemovedByUnsubscribe);
}
int bouncedRun(CommandContext &ctx, const std::vector<std::string> &a) {
    return listFile(ctx, a, views::RemovedForBounces);
}
std::string removedUsage() {
    return "Usage: orvantis removed list\n\nPrints Removed.txt of the database folder: the addresses removed "
           "by "
           "unsubscribe\nrequests, one a line.\n";
}
std::string bouncedUsage() {
    return "Usage: orvantis bounced list\n\nPrints Bounced.txt of the database folder: the addresses removed "
           "for "
           "frequent\nbounces, one a line.\n";
}

} // namespace orv::cli
