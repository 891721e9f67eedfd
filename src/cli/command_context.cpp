// Opening and saving what a command needs around its work, with the command line's error lines.
#include "cli/command.h"

#include <iostream>

namespace orv::cli {

// Maps the needs to what the application opens. The needs are read when this runs, so a run
// routine may already have changed them (endedEarly sets Nothing). ListWrite opens through
// openEntries and ListRead through openList.
bool CommandContext::open() {
    using Opened = app::Application::ListOpened;
    switch (needs) {
    case Needs::Nothing:
        return true;
    case Needs::Settings:
        return app.loadSettings();
    case Needs::ListRead:
    case Needs::ListWrite: {
        const Opened opened = needs == Needs::ListWrite ? app.openEntries() : app.openList();
        // Only NoDatabase gets a line here; any other result that is not Opened returns false
        // without a message from this function.
        if (opened == Opened::NoDatabase)
            std::cerr << "ERROR: no list database is open (see orvantis db open)\n";
        return opened == Opened::Opened;
    }
    }
    // Reached only for a needs value that none of the cases above names.
    return false;
}

bool CommandContext::saveList() {
    try {
        app.saveList();
    } catch (const std::exception &e) {
        std::cerr << "ERROR: the database could not be saved: " << e.what() << "\n";
        return false;
    }
    return true;
}

bool CommandContext::close() {
    bool ok = saveList();
    if (app.entries && app.blockedListChanged())
        ok = app.saveSettings() && ok;
    return ok;
}

Work endedEarly(CommandContext &ctx, int exit) {
    // With Nothing, open in runCommand succeeds at once and no save follows, because the save is
    // only made for ListWrite.
    ctx.needs = Needs::Nothing;
    return [exit](CommandContext &) { return exit; };
}

int runCommand(CommandRun run, CommandContext &ctx, const std::vector<std::string> &args) {
    // The arguments are read before anything is opened, so a UsageError thrown here reaches the
    // dispatcher with nothing opened.
    const Work work = run(ctx, args);
    if (!ctx.open() && !ctx.runsUnopened)
        return ExitFailed;
    int exit = work(ctx);
    // A failed close turns only ExitOk into ExitFailed; a failing exit from the work stays as it
    // was. close is skipped when the work called skipSave.
    if (ctx.needs == Needs::ListWrite && ctx.saveAfterWork && !ctx.close() && exit == ExitOk)
        exit = ExitFailed;
    return exit;
}

void printOutcomes(const std::vector<listdb::RequestOutcome> &outcomes) {
    for (const auto &o : outcomes)
        std::cout << o.result << "\n";
}

} // namespace orv::cli
