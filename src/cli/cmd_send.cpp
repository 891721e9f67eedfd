// `orvantis send ...`: one sending to the list with its checks, questions, mail-log record and summary;
// `send --resume` finishes an interrupted one.
#include "cli/commands.h"
#include "cli/send_options.h"

#include <iostream>

namespace orv::cli {

namespace {
// The counts on stdout: "Sent to N recipients" when everyone has the message, else what was not
// delivered. The exit status: 0 only when everyone has it.
int report(const outgoing::DeliveryCounts &c, bool allDelivered, bool cancelled) {
    // allDelivered, not a comparison of the counts, decides the short form.
    if (allDelivered) {
        std::cout << "Sent to " << c.sent << " recipients\n";
        return ExitOk;
    }
    // The not-sent figure is unsent() less the deferred ones, e.g. unsent() 3 with 2 deferred
    // prints "1 not sent".
    std::cout << "Sent to " << c.sent << " of " << c.total << " recipients: " << c.refused << " refused, "
              << c.deferred << " deferred, " << c.unsent() - c.deferred << " not sent"
              << (cancelled ? " (cancelled)" : "") << "\n";
    // Any shortfall gives ExitFailed, whether or not the sending was cancelled.
    return ExitFailed;
}
} // namespace

// Everything the sending needs is read and checked now, so a bad option or an unreadable draft
// fails as a UsageError before the work touches the list or the mail log.
Work sendRun(CommandContext &, const std::vector<std::string> &raw) {
    // The shared option and flag sets are copied before this command's own additions, so the
    // shared sets are left as they are.
    std::set<std::string> options = kSendValueOptions;
    options.insert("--test");
    std::set<std::string> flags = kSendFlags;
    flags.insert("--resume");
    flags.insert("--now");
    Args args(raw, options, flags);
    args.requirePositional(0, 0);
    app::SendRequest request;
    request.resume = args.flag("--resume");
    request.retryNow = args.flag("--now");
    // --now only changes when a resumed sending retries, so it is refused without --resume.
    if (request.retryNow && !request.resume)
        throw UsageError("--now goes with --resume");
    // checkSendArgs is given the resume flag, so it can judge the other options against it.
    checkSendArgs(args, request.resume);
    // A resume has no draft of its own to read; a fresh sending reads it here, so a missing body
    // file stops the command before any sending.
    if (!request.resume)
        request.draft = readDraft(args);
    // The manual list is read first and handed to recipientChoiceOf, which weighs it against --all
    // and --filter.
    request.recipients = recipientChoiceOf(args, readManualList(args));
    request.selection = selectionOf(args);
    request.settings = sendSettingsOf(args);
    request.testAddress = args.value("--test");

    // The request is captured by copy and passed whole to app::sendMessage; the work only reports
    // the outcome.
    return [=](CommandContext &ctx) mutable -> int {
        app::SendNotices notices;
        // The recipient count line goes to stderr, keeping stdout for the summary line.
        notices.recipientsCounted = [](const std::string &line) { std::cerr << line << "\n"; };
        notices.interruptedGivenUp = sayInterruptedGivenUp;
        const app::SendResult r = app::sendMessage(ctx.app, request, notices);
        switch (r.end) {
        // Unlike the other ends, these two pass their status through ctx.skipSave.
        case app::SendResult::End::NotStarted:
            return ctx.skipSave(ExitFailed);
        case app::SendResult::End::NothingToResume:
            std::cerr << "There is no interrupted sending to resume.\n";
            return ctx.skipSave(ExitFailed);
        // A resumed interrupted sending prints no summary here; only r.ok decides the status.
        case app::SendResult::End::InterruptedResumed:
            return r.ok ? ExitOk : ExitFailed;
        case app::SendResult::End::Ran:
            break;
        }
        // A test sending prints no counts and gives ExitOk. A failed run also gives ExitOk here,
        // but the next line turns it into ExitFailed. For example, ok with everyone delivered
        // prints "Sent to N recipients" and gives 0.
        const int exit = r.ok && !r.test ? report(r.counts, r.allDelivered, r.cancelled) : ExitOk;
        return r.ok ? exit : ExitFailed;
    };
}

std::string sendUsage() {
    return "Usage: orvantis send --subject S (--body-file F | --html-file F | --rtf-file F)\n"
           "                     [--all | --filter EXPR | --recipients FILE [--ignore-invalid]]\n"
           "                     [--to A]... [--cc A]... [--attach F]... [--image F]... [--per-email N]\n"
           "                     [--method N] [--stagger S] [--test ADDRESS]\n"
           "       orvantis send --resume [--now]\n\n"
           "Sends the message to the list: every entry (--all, the default), the entries passing the filter\n"
           "EXPR (as `list --filter` takes it), or the addresses of FILE, one a line (\"Name <address>\"\n"
           "allowed; with --ignore-invalid invalid lines are left out and saved to Rejects.txt). --to and\n"
           "--cc go on every e-mail; the list goes in BCC, --per-email N a time (default\n"
           "MessageRecipientCount; 1 sends each recipient their own e-mail in To). A body with merge fields\n"
           "(%FULL_NAME%, %FIRST_NAME%, %SURNAME%, %COMPANY%, %DATE%, %EMAIL%) asks to send one e-mail per\n"
           "recipient. --html-file sends the HTML as it is; --rtf-file converts the rich text to HTML, its\n"
           "%IMAGEn% markers naming the --image files in order. --method chooses the transport (default\n"
           "EmailMethod; while that was never chosen, the question of the default, the mail submission\n"
           "program, is asked), --stagger waits S seconds between e-mails (countdown on stderr). --test\n"
           "ADDRESS sends one test message with the test values to ADDRESS and logs nothing.\n"
           "Questions are answered with --yes / --no. The sending is recorded in the mail log first.\n\n"
           "Each recipient ends sent, refused (the server answered 5xx; never tried again), deferred (4xx,\n"
           "or the connection dropped) or not sent yet. The server's replies are shown and logged; an\n"
           "e-mail refused because of some recipients goes again to the others. The summary lists the\n"
           "refused and deferred recipients (the refused also in Refused.txt of the settings folder), and\n"
           "stdout says \"Sent to N recipients\" or \"Sent to S of N recipients: R refused, D deferred,\n"
           "U not sent\".\n\n"
           "`send --resume` (or the question the next `send` asks) sends to those not yet sent: after a\n"
           "cut-off sending (Ctrl-C, kill) at most the one e-mail in flight can arrive twice, after a power\n"
           "loss the e-mails of its last second. A deferred recipient is tried again once its back-off\n"
           "has passed (5 minutes, doubled after each failure, at most 4 hours; given up after 8 tries),\n"
           "with --now at once. Exit status 0 when every recipient has the message, else 1.\n";
}

} // namespace orv::cli
