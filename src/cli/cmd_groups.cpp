// `orvantis groups`: the group list of the open database, one group a line.
#include "cli/entry_session.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis groups\n\nPrints the group list (Cats.txt of the database), one group a line.\n";

int run(CliContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    ListSession s(ctx);
    if (!s.open())
        return ExitFailed;
    for (const auto &g : s.session.settings.Cats)
        std::cout << g << "\n";
    return ExitOk;
}

CommandRegistrar reg({"groups", "list the groups", kUsage, run});
} // namespace

} // namespace orv::cli
