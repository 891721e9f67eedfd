// `orvantis removed list` and `orvantis bounced list`: the addresses removed by unsubscribe requests
// (Removed.txt) and for frequent bounces (Bounced.txt).
#include "cli/list_session.h"

#include "views/log_files.h"

#include <iostream>

namespace orv::cli {

namespace {
int listFile(CliContext &ctx, const std::vector<std::string> &raw, int choice) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    if (args.positional()[0] != "list")
        throw UsageError("unknown action " + args.positional()[0]);
    ListSession s(ctx);
    if (!s.open())
        return ExitFailed;
    views::RemovalLists lists(s.db.folder(), ctx.op);
    if (!lists.cmbRemovalsChange(choice))
        return ExitFailed;
    for (const auto &l : lists.lines)
        std::cout << l << "\n";
    return ExitOk;
}

int removed(CliContext &ctx, const std::vector<std::string> &a) {
    return listFile(ctx, a, views::RemovedByUnsubscribe);
}
int bounced(CliContext &ctx, const std::vector<std::string> &a) {
    return listFile(ctx, a, views::RemovedForBounces);
}

CommandRegistrar
    r1({"removed", "list the addresses removed by unsubscribe requests",
        "Usage: orvantis removed list\n\nPrints Removed.txt of the database folder: the addresses "
        "removed by unsubscribe\nrequests, one a line.\n",
        removed});
CommandRegistrar
    r2({"bounced", "list the addresses removed for frequent bounces",
        "Usage: orvantis bounced list\n\nPrints Bounced.txt of the database folder: the addresses "
        "removed for frequent\nbounces, one a line.\n",
        bounced});
} // namespace

} // namespace orv::cli
