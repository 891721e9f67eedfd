// `orvantis stats daily [--days N]`: the daily statistics of the list as tab-separated lines.
#include "cli/commands.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis stats daily [--days N]\n\n"
                     "Prints the daily statistics, oldest first: a heading line, then one line per day with\n"
                     "the date, subscribes, unsubscribes, bounces, the list size at the end of that day\n"
                     "(-1 when none was recorded) and the notes, separated by tabs. --days N shows today\n"
                     "and the N-1 days before it.\n";

// One line per row: tabs and line breaks inside the notes become blanks.
std::string oneLine(std::string text) {
    for (char &c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

int statsRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--days"});
    args.requirePositional(1, 1);
    if (args.positional()[0] != "daily")
        throw UsageError("unknown report " + args.positional()[0]);
    std::optional<long> days;
    if (auto d = args.value("--days")) {
        try {
            size_t used = 0;
            days = std::stol(*d, &used);
            if (used != d->size() || *days < 1)
                throw std::invalid_argument(*d);
        } catch (const std::exception &) {
            throw UsageError("--days needs a whole number of at least 1");
        }
    }

    if (!ctx.open())
        return ExitFailed;
    std::optional<long> from;
    if (days)
        from = ctx.app.stats.todayDay() - (*days - 1);
    std::cout << "Date\tSubscribes\tUnsubscribes\tBounces\tTotal\tNotes\n";
    for (const auto &r : ctx.app.stats.dailyRows(from))
        std::cout << r.Date << '\t' << r.Subscribes << '\t' << r.Unsubscribes << '\t' << r.Bounces << '\t'
                  << r.Total << '\t' << oneLine(r.Notes) << '\n';
    return ExitOk;
}

std::string statsUsage() {
    return kUsage;
}

} // namespace orv::cli
