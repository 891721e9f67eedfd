// `orvantis scan [--list-only | --postings-only]`: one scan of the mail store, headless, through the
// scan command the desktop runs; prints the number of messages per outcome.
#include "app/scan_command.h"
#include "cli/commands.h"
#include "core/stop_signals.h"
#include "incoming/classify/classifier.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis scan [--list-only | --postings-only]\n\n"
    "Scans the mail store as the desktop's scan does. The list pass reads MailingListFolder (a \"//\"\n"
    "path as `orvantis folders` prints it), newest message first: each message is handled as a list\n"
    "message (see `orvantis classify`), then moved to MoveFolder, marked read or deleted as AfterProcess\n"
    "says; messages nobody handled stay. With UserSending on, member postings are forwarded to the\n"
    "list: the postings pass reads UserSendingFolder (both duties run in one pass when it is the list\n"
    "folder); a posting is a message whose subject names a group in brackets (\"[sales] ...\"), or any\n"
    "message with ForwardAll. ForwardToWhom (subject, email, sender, all) finds the group; CheckUser\n"
    "with MustBelongToGroup checks the sender's sending rights (with TrustedAuthServId, only a From\n"
    "address that the receiving server's Authentication-Results vouch for counts); the posting goes\n"
    "through AltSendMethod, MessageRecipientCount hidden recipients a message (1: one message per\n"
    "member), each also to DefaultToAddress when set (not when it is one of the list's own addresses:\n"
    "SMTPEmail, AddAddress, RemoveAddress, the IMAP login). A forwarded posting gets the after-process\n"
    "action; a refused one stays. ChokeDownload limits the messages read.\n\n"
    "With RetrieveMethod 1 only the store's inbox is read, oldest first: reading marks a message read,\n"
    "with AfterProcess MarkRead only unread messages are read, otherwise handled messages are deleted.\n\n"
    "Prints one line per outcome: the outcome, a tab, the number of messages. Outcomes: auto-reply,\n"
    "delivery-warning, web-form, bounce, change, subscribe, unsubscribe, confirm-requested,\n"
    "confirmed, not-handled, forwarded, not-forwarded (refused or failed postings), skipped (taken\n"
    "away by another mail program during the scan), already-done (acted on by an earlier scan that\n"
    "ended before moving them: only given their after-process action now).\n\n"
    "Acknowledgements, confirmation e-mails and the log lines of the requests are written with the\n"
    "requests and sent after they are committed; what a scan that was killed left unsent is sent by\n"
    "the next scan (see `orvantis outbox`). SIGTERM or Ctrl-C ends the scan after the message in\n"
    "hand, once what was done is committed, sent and moved; a second one ends it at once.\n\n"
    "  --list-only       only the list pass, classifying every message (no posting is forwarded)\n"
    "  --postings-only   only the postings pass (list messages are left alone)\n\n"
    "Exit status: 0 when the passes ran, 1 when the store or a folder could not be used (the message\n"
    "on standard error) or a signal stopped the scan.\n";
} // namespace

// The two flags are checked against each other at parse time. Both together end the run early with
// ExitUsage.
Work scanRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--list-only", "--postings-only"});
    args.requirePositional(0, 0);
    const bool listOnly = args.flag("--list-only"), postingsOnly = args.flag("--postings-only");
    if (listOnly && postingsOnly) {
        std::cerr << "orvantis scan: --list-only and --postings-only exclude each other\n";
        return endedEarly(ctx, ExitUsage);
    }
    return [=](CommandContext &ctx) mutable -> int {
        app::Application &a = ctx.app;
        // This check waits for run time because UserSending is read from the opened settings.
        if (postingsOnly && !a.settings.UserSending) {
            std::cerr << "orvantis scan: member postings are not forwarded (UserSending is off)\n";
            return ctx.skipSave(ExitFailed);
        }
        // The signal guard lives as long as the scan. stopRequested is read after the scan returns
        // to decide the exit code.
        core::StopOnSignals stopOnSignals;
        app::ScanCommand scan(a);
        // Neither flag selects ScanPasses::Settings, which leaves the choice of passes to the
        // settings.
        app::ScanResult r = scan.btngetoutlookClick(listOnly       ? app::ScanPasses::ListOnly
                                                    : postingsOnly ? app::ScanPasses::PostingsOnly
                                                                   : app::ScanPasses::Settings);
        // A scan that never started prints no counts and exits 1.
        if (!r.started)
            return ctx.skipSave(ExitFailed);
        // The outcome values from 0 to NotHandled are walked as integers, and each count is looked
        // up by the outcome's printed name. This relies on NotHandled being the last of those
        // outcomes.
        for (int o = 0; o <= static_cast<int>(incoming::Outcome::NotHandled); ++o) {
            const char *name = incoming::outcomeName(static_cast<incoming::Outcome>(o));
            std::cout << name << '\t' << r.counts.outcomes[name] << '\n';
        }
        std::cout << "forwarded\t" << r.counts.forwarded << "\nnot-forwarded\t" << r.counts.notForwarded
                  << "\nskipped\t" << r.counts.skipped << "\nalready-done\t" << r.counts.alreadyDone << '\n';
        // A signal stop still prints the counts gathered so far, but it makes the exit 1.
        const bool stopped = core::stopRequested();
        if (stopped)
            std::cerr << "orvantis scan: stopped by signal " << core::stopSignal()
                      << "; the messages not reached are left for the next scan\n";
        return r.failed || stopped ? ExitFailed : ExitOk;
    };
}

std::string scanUsage() {
    return kUsage;
}

} // namespace orv::cli
