// `orvantis bounce ADDRESS [--date D]`: one bounce of an address, as a bounce message would count it.
#include "cli/commands.h"
#include "core/dates.h"
#include "core/text.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis bounce ADDRESS [--date D]\n\n"
    "Counts one bounce of the address on the day D (YYYY-MM-DD, default today): at most one\n"
    "per BounceDays; the bounce that reaches BounceMax removes the entry. The bounce is\n"
    "counted in the statistics. Prints the result.\n";

} // namespace

Work bounceRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--date"});
    args.requirePositional(1, 1);
    const std::string date = args.valueOr("--date", "");
    if (!date.empty() && !core::parseDateText(core::trim(date)))
        throw UsageError("--date takes a date as YYYY-MM-DD");
    return [=](CommandContext &ctx) mutable -> int {
        const auto outcome = ctx.app.entries->processbounce(args.positional()[0], date);
        std::cout << outcome.result << "\n";
        if (outcome.failed())
            return ExitFailed;
        ctx.app.stats.AddStatRecord(listdb::StatBounce, date);
        return ExitOk;
    };
}

std::string bounceUsage() {
    return kUsage;
}

} // namespace orv::cli
