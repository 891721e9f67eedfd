// `orvantis groups`: the group list of the open database, one group a line.
#include "cli/commands.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis groups\n\nPrints the group list (Cats.txt of the database), one group a line.\n";

} // namespace

Work groupsRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        for (const auto &g : ctx.app.settings.Cats)
            std::cout << g << "\n";
        return ExitOk;
    };
}

std::string groupsUsage() {
    return kUsage;
}

} // namespace orv::cli
