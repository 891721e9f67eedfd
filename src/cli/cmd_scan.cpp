// `orvantis scan [--list-only]`: one scan of the list folder of the mail store, headless; prints the
// number of messages per outcome.
#include "cli/commands.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "incoming/scan/folder_scan.h"
#include "listdb/sql.h"

#include <cstdint>
#include <iostream>
#include <optional>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis scan [--list-only]\n\n"
    "Scans the list folder of the mail store (MailingListFolder, a \"//\" path as `orvantis folders`\n"
    "prints it) as the desktop's scan does: newest message first, each one read and handled as a\n"
    "list message (see `orvantis classify`), then moved to MoveFolder, marked read or deleted as\n"
    "AfterProcess says; messages nobody handled stay. ChokeDownload limits the messages read.\n\n"
    "Prints one line per outcome: the outcome, a tab, the number of messages. Outcomes: auto-reply,\n"
    "delivery-warning, web-form, bounce, change, subscribe, unsubscribe, confirm-requested,\n"
    "confirmed, not-handled, forwarded, not-forwarded, skipped (taken away by another mail program\n"
    "during the scan).\n\n"
    "  --list-only   only the list pass (member postings are not forwarded by this version in any case)\n\n"
    "Exit status: 0 when the pass ran, 1 when the store or a folder could not be used (the message\n"
    "on standard error).\n";
} // namespace

int scanRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--list-only"});
    args.requirePositional(0, 0);
    if (!ctx.open())
        return ExitFailed;
    app::Application &a = ctx.app;
    core::Settings &set = a.settings;
    a.logs.debug("GetOutlookClick", "Commence");
    if (!incoming::listFolderChosen(set)) {
        std::cerr
            << "You have not specified the mailing list folder that you wish to scan under View|Options, "
               "Scanning.\n";
        return ExitFailed;
    }
    if (set.RetrieveMethod == 1) {
        std::cerr << "orvantis scan: the default-inbox mode (RetrieveMethod 1) is not available in this "
                     "version; set RetrieveMethod to 0\n";
        return ExitFailed;
    }
    if (set.UserSending && !args.flag("--list-only"))
        std::cerr << "orvantis scan: member postings are not forwarded by this version; only the list pass "
                     "runs\n";

    std::optional<incoming::PendingRequests> pending;
    try {
        pending.emplace(a.db.handle(), a.db.folder());
    } catch (const std::exception &e) {
        std::cerr << "orvantis scan: the table of pending confirmations cannot be opened: " << e.what()
                  << "\n";
        return ExitFailed;
    }
    const core::Clock &clock = a.clock;
    incoming::Confirmations confirmations(set, a.logs, *pending, incoming::NoteSender{},
                                          [&clock] { return static_cast<std::int64_t>(clock.now()); });
    incoming::Classifier classifier({set, a.logs, *a.entries, a.stats, &confirmations, {}});

    a.logs.debug("GetOutlookClick", "ProcessFolder");
    incoming::ScanCounts counts;
    int exit = ExitOk;
    try {
        auto store = incoming::openMailStore(set);
        incoming::ScanJournal journal(a.db.handle(), a.db.folder(), static_cast<std::int64_t>(clock.now()));
        incoming::ScanServices services{set, a.logs, ctx.op, clock, *store, classifier};
        services.journal = &journal;
        incoming::FolderScan pass(services);
        counts = pass.OpenBtnClick(true);
        if (!counts.completed && !counts.cancelled)
            exit = ExitFailed;
    } catch (const incoming::MailStoreError &e) {
        std::cerr << "An error was encountered accessing your Mail Software: " << e.what() << "\n";
        exit = ExitFailed;
    } catch (const listdb::SqlError &e) {
        std::cerr << "orvantis scan: the scan journal cannot be used: " << e.what() << "\n";
        exit = ExitFailed;
    }
    a.logs.debug("GetOutlookClick", "newformpreparation(false)");
    for (int o = 0; o <= static_cast<int>(incoming::Outcome::NotHandled); ++o) {
        const char *name = incoming::outcomeName(static_cast<incoming::Outcome>(o));
        std::cout << name << '\t' << counts.outcomes[name] << '\n';
    }
    std::cout << "forwarded\t0\nnot-forwarded\t0\nskipped\t" << counts.skipped << '\n';
    a.logs.debug("GetOutlookClick", "End");
    return ctx.close() ? exit : ExitFailed;
}

std::string scanUsage() {
    return kUsage;
}

} // namespace orv::cli
