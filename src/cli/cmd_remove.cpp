// `orvantis remove ADDRESS [--group G]`: one manual request to remove an address.
#include "cli/args.h"
#include "cli/entry_session.h"
#include "cli/request_checks.h"

#include <algorithm>
#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis remove ADDRESS [--group G]\n\n"
                     "Removes the address as a manual request: from the group(s) named, or from every group\n"
                     "without --group (also with \"ALL\" or \"ME\"). Prints the result of each request.\n";

int run(CliContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--group"});
    args.requirePositional(1, 1);
    refuseControlChars(args.valueOr("--group", ""));
    EntrySession s(ctx);
    if (!s.open())
        return ExitFailed;
    auto &set = s.list.session.settings;
    auto outcomes =
        s.ops->insertentry(false, args.positional()[0], set.LogManualEntries, set.AckManualEntries, false, "",
                           "Manual insertion of addresses", {}, "", args.valueOr("--group", ""));
    printOutcomes(outcomes);
    if (outcomes.empty()) {
        std::cerr << "ERROR: " << noRequestReason(args.positional()[0], "removed") << "\n";
        s.close();
        return ExitFailed;
    }
    const bool failed = std::any_of(outcomes.begin(), outcomes.end(),
                                    [](const auto &o) { return listdb::requestFailed(o.result); });
    return s.close() && !failed ? ExitOk : ExitFailed;
}

CommandRegistrar reg({"remove", "remove an address from the list", kUsage, run});
} // namespace

} // namespace orv::cli
