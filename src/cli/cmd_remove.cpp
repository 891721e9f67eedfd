// `orvantis remove ADDRESS [--group G]`: one manual request to remove an address.
#include "cli/commands.h"

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis remove ADDRESS [--group G]\n\n"
                     "Removes the address as a manual request: from the group(s) named, or from every group\n"
                     "without --group (also with \"ALL\" or \"ME\"). Prints the result of each request.\n";

} // namespace

int removeRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--group"});
    args.requirePositional(1, 1);
    if (!ctx.open())
        return ExitFailed;
    auto &set = ctx.app.settings;
    printOutcomes(ctx.app.entries->insertentry({.Add = false,
                                                .Email = args.positional()[0],
                                                .CountStats = set.LogManualEntries,
                                                .Acknowledge = set.AckManualEntries,
                                                .Comments = "Manual insertion of addresses",
                                                .Group = args.valueOr("--group", "")}));
    return ctx.close() ? ExitOk : ExitFailed;
}

std::string removeUsage() {
    return kUsage;
}

} // namespace orv::cli
