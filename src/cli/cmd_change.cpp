// `orvantis change OLD NEW [--ignore-rules]`: every entry of OLD takes the address NEW.
#include "cli/commands.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis change OLD NEW [--ignore-rules]\n\n"
    "Changes every entry of the address OLD (in every group) to NEW. NEW must be a valid\n"
    "address; the exception list applies unless --ignore-rules. A failure is logged and put\n"
    "on the error list (exit 1).\n";

} // namespace

Work changeRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--ignore-rules"});
    args.requirePositional(2, 2);
    const std::string &from = args.positional()[0], &to = args.positional()[1];
    return [=](CommandContext &ctx) mutable -> int {
        bool changed = ctx.app.entries->ChangeEmailAddress(from, to, true, !args.flag("--ignore-rules"));
        if (changed)
            std::cout << "Changed Email Address " << from << " to " << to << "\n";
        return changed ? ExitOk : ExitFailed;
    };
}

std::string changeUsage() {
    return kUsage;
}

} // namespace orv::cli
