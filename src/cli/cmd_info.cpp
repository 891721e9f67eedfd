// `orvantis info`: the information page's figures, one "label<TAB>value" line each.
#include "cli/commands.h"
#include "core/dates.h"

#include "views/info_figures.h"
#include "views/list_view.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage = "Usage: orvantis info\n\n"
                     "Prints the information page: the database's name, folder, number of entries and of\n"
                     "groups, and the last seven days' subscribes, unsubscribes, bounces and movement (the\n"
                     "change of the list size over the week), one \"label<TAB>value\" line each.\n";

} // namespace

// Takes no options and no positionals. The lambda builds the information page for today and prints
// eight tab-separated label and value lines.
Work infoRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        // The day serial comes from the application clock, so the seven-day figures follow the
        // same clock the rest of the application uses.
        auto page = views::UpdateInfoDisplay(ctx.app.db, ctx.app.settings, ctx.app.stats,
                                             core::nowDaySerial(ctx.app.clock));
        std::cout << "DB Name\t" << page.databaseName << "\n"
                  << "Folder\t" << page.folder << "\n"
                  << "Entries\t" << page.entries << "\n"
                  << "Groups\t" << page.groups << "\n"
                  << "Subscribes\t" << page.figures.subscribes << "\n"
                  << "Unsubscribes\t" << page.figures.unsubscribes << "\n"
                  << "Bounces\t" << page.figures.bounces << "\n"
                  << "Movement\t" << listdb::WeeklyStats::movementText(page.figures.movement) << "\n";
        return ExitOk;
    };
}

std::string infoUsage() {
    return kUsage;
}

} // namespace orv::cli
