// `orvantis remove ADDRESS [--group G]`: one manual request to remove an address.
#include "cli/commands.h"
#include "cli/request_checks.h"

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis remove ADDRESS [--group G]\n\n"
                     "Removes the address as a manual request: from the group(s) named, or from every group\n"
                     "without --group (also with \"ALL\" or \"ME\"). Prints the result of each request.\n";

} // namespace

// The removal goes through insertentry with Add false. Statistics and acknowledgement follow the
// settings for manual entries, and a missing --group passes the empty string.
Work removeRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--group"});
    args.requirePositional(1, 1);
    refuseControlChars(args.valueOr("--group", ""));
    return [=](CommandContext &ctx) mutable -> int {
        auto &set = ctx.app.settings;
        auto outcomes = ctx.app.entries->insertentry({.Add = false,
                                                      .Email = args.positional()[0],
                                                      .CountStats = set.LogManualEntries,
                                                      .Acknowledge = set.AckManualEntries,
                                                      .Comments = "Manual insertion of addresses",
                                                      .Group = args.valueOr("--group", "")});
        // printRequestOutcomes prints each outcome and decides the exit code.
        return printRequestOutcomes(outcomes, args.positional()[0], "removed");
    };
}

std::string removeUsage() {
    return kUsage;
}

} // namespace orv::cli
