// `orvantis stats daily|weekly|activity|groups|membership`: the statistics of the list as
// tab-separated lines or a CSV file.
#include "cli/commands.h"

#include "core/dates.h"
#include "views/info_figures.h"
#include "views/list_view.h"
#include "views/statistics_series.h"

#include <iostream>

namespace orv::cli {

namespace {
// Returned unchanged by statsUsage; the options it lists are the ones statsRun hands to Args.
const char *kUsage =
    "Usage: orvantis stats daily [--days N]\n"
    "       orvantis stats weekly|activity|groups|membership [--from DATE] [--to DATE] [--group G]\n"
    "                          [--csv FILE]\n\n"
    "  daily       the daily statistics, oldest first: date, subscribes, unsubscribes, bounces, the\n"
    "              list size at the end of that day (-1 when none was recorded) and the notes.\n"
    "              --days N shows today and the N-1 days before it.\n"
    "  weekly      the information page's chart: the list size, one bar per seven days over the last\n"
    "              two years (a run of days with size 0 shows once)\n"
    "  activity    subscribes, unsubscribes and bounces per day\n"
    "  groups      subscriptions per group and day, each group starting with 0 the day before its\n"
    "              first row; --group G for one group (default: every group of the group list)\n"
    "  membership  the number of entries of each group of the group list that has any\n"
    "Rows are tab-separated after a heading line; --from and --to (YYYY-MM-DD, inclusive) limit the\n"
    "dates; --csv FILE writes the same table as a CSV file instead.\n";

// One line per row: tabs and line breaks inside the notes become blanks.
std::string oneLine(std::string text) {
    // Each character is replaced in place, so the length stays the same, e.g. "a\tb\r\n" becomes
    // "a b  ".
    for (char &c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// An absent option gives the empty string, which the work treats as no limit on that side.
std::string checkedDate(const std::optional<std::string> &value, const char *option) {
    if (!value)
        return "";
    auto d = core::parseDateText(*value);
    // The length check rejects text that parseDateText accepts but that is not ten characters. The
    // date is rewritten by dateText so later string comparisons with labels use one form.
    if (!d || value->size() != 10)
        throw UsageError(std::string(option) + " takes a date YYYY-MM-DD");
    return core::dateText(*d);
}

using Table = std::vector<std::vector<std::string>>;

// With --csv, the table goes to the file and nothing reaches stdout. Otherwise only the cells pass
// through oneLine; the fixed headings are printed as given.
int output(const std::vector<std::string> &header, const Table &rows, const std::optional<std::string> &csv) {
    if (csv) {
        views::writeCsv(*csv, header, rows);
        return ExitOk;
    }
    for (size_t i = 0; i < header.size(); ++i)
        std::cout << (i ? "\t" : "") << header[i];
    std::cout << "\n";
    for (const auto &r : rows) {
        for (size_t i = 0; i < r.size(); ++i)
            std::cout << (i ? "\t" : "") << oneLine(r[i]);
        std::cout << "\n";
    }
    return ExitOk;
}

// Only --days is checked here; the rows are read when the work runs.
Work daily(CommandContext &, const Args &args) {
    std::optional<long> days;
    if (auto d = args.value("--days")) {
        try {
            size_t used = 0;
            // stol throws on text with no number or on overflow. The used count catches trailing
            // text: "7x" parses to 7 with used 1, not 2.
            days = std::stol(*d, &used);
            // Zero and negative counts are refused. The catch below turns this throw, and stol's
            // own, into one UsageError.
            if (used != d->size() || *days < 1)
                throw std::invalid_argument(*d);
        } catch (const std::exception &) {
            throw UsageError("--days needs a whole number of at least 1");
        }
    }
    return [=](CommandContext &ctx) mutable -> int {
        std::optional<long> from;
        // The range counts today, e.g. --days 7 with today as day 45000 gives a from of 44994,
        // seven days in all.
        if (days)
            from = ctx.app.stats.todayDay() - (*days - 1);
        Table rows;
        // Without --days, from stays empty and every daily row is listed.
        for (const auto &r : ctx.app.stats.dailyRows(from))
            rows.push_back({r.Date, std::to_string(r.Subscribes), std::to_string(r.Unsubscribes),
                            std::to_string(r.Bounces), std::to_string(r.Total), r.Notes});
        return output({"Date", "Subscribes", "Unsubscribes", "Bounces", "Total", "Notes"}, rows,
                      args.value("--csv"));
    };
}

} // namespace

// The checks and date parsing happen now; only the reading of the statistics waits for the work.
Work statsRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {"--days", "--from", "--to", "--group", "--csv"});
    args.requirePositional(1, 1);
    const std::string report = args.positional()[0];
    if (report == "daily")
        return daily(ctx, args);
    if (report != "weekly" && report != "activity" && report != "groups" && report != "membership")
        throw UsageError("unknown report " + report);
    if (args.value("--days"))
        throw UsageError("--days belongs to the daily report");
    if (args.value("--group") && report != "groups")
        throw UsageError("--group belongs to the groups report");
    // Both limits are checked here, so a bad date fails before the work runs. The results are
    // empty strings when the options are not given.
    const std::string from = checkedDate(args.value("--from"), "--from");
    const std::string to = checkedDate(args.value("--to"), "--to");

    return [=](CommandContext &ctx) mutable -> int {
        Table rows;
        if (report == "weekly") {
            // The bars are built from every daily row up to today. The --from and --to limits then
            // compare each label as text against the normalised dates.
            auto bars = views::entriesBars(ctx.app.stats.dailyRows(), core::nowDaySerial(ctx.app.clock));
            for (const auto &b : bars)
                if ((from.empty() || b.label >= from) && (to.empty() || b.label <= to))
                    rows.push_back({b.label, std::to_string(b.value)});
            return output({"Date", "Entries"}, rows, args.value("--csv"));
        }
        if (report == "activity") {
            // rowsBetween receives the limits as they are, including empty ones.
            for (const auto &r : views::rowsBetween(ctx.app.stats.dailyRows(), from, to))
                rows.push_back({r.Date, std::to_string(r.Subscribes), std::to_string(r.Unsubscribes),
                                std::to_string(r.Bounces)});
            return output({"Date", "Subscribes", "Unsubscribes", "Bounces"}, rows, args.value("--csv"));
        }
        if (report == "groups") {
            // Without --group, kAllGroups selects every group of the group list.
            const std::string group = args.valueOr("--group", views::kAllGroups);
            auto series = views::groupSeries(ctx.app.db, ctx.app.settings.Cats, group, ctx.op, from, to);
            for (const auto &g : series)
                for (size_t i = 0; i < g.labels.size(); ++i)
                    rows.push_back({g.title, g.labels[i], std::to_string(g.values[i])});
            return output({"Group", "Date", "Subscribes"}, rows, args.value("--csv"));
        }
        // Only membership reaches this point, since the report name was checked before the work.
        // --from and --to play no part in it.
        for (const auto &slice : views::membershipSlices(ctx.app.db, ctx.app.settings.Cats))
            rows.push_back({slice.group, std::to_string(slice.entries)});
        return output({"Group", "Entries"}, rows, args.value("--csv"));
    };
}

std::string statsUsage() {
    return kUsage;
}

} // namespace orv::cli
