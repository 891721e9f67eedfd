// `orvantis outbox flush`: sends the acknowledgements and confirmation e-mails a killed or stopped
// run left in the outbox, and writes the log lines it left.
#include "cli/commands.h"
#include "incoming/outbox/outbox.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis outbox flush\n\n"
    "A scan or `classify` writes each acknowledgement and confirmation e-mail into the outbox (a\n"
    "table of the database folder, mailout.DAT) together with the request that asks for it, and\n"
    "sends it once the request is committed; the request's lines of log.txt, Removed.txt and\n"
    "Bounced.txt are kept the same way. When the program was killed in between, the next scan or\n"
    "classify sends and writes what was left; `outbox flush` does it now, without scanning.\n"
    "Each e-mail is sent once, through AltSendMethod, with its log.txt line. An acknowledgement\n"
    "the transport refuses is logged (\"Error sending ...\") and not tried again; a confirmation\n"
    "e-mail is logged once and tried again by every later run (and by `outbox flush`) until its\n"
    "token expires (ConfirmExpiryDays). Member postings are not sent from here: the scan that\n"
    "meets the posting again sends it to the recipients who lack it.\n\n"
    "Prints `sent<TAB>N` and `failed<TAB>N` (the e-mails that failed this time).\n\n"
    "Exit status: 0 when the outbox was sent (also when an e-mail was refused), 1 when the\n"
    "outbox could not be read.\n";
} // namespace

// Unlike the other commands, an unknown action ends through endedEarly with ExitUsage instead of
// throwing UsageError.
Work outboxRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(1, 1);
    if (args.positional()[0] != "flush") {
        std::cerr << "orvantis outbox: unknown action " << args.positional()[0] << " (try --help)\n";
        return endedEarly(ctx, ExitUsage);
    }
    return [](CommandContext &ctx) -> int {
        app::Application &a = ctx.app;
        incoming::Outbox::Flushed done;
        try {
            // The outbox works on the open database handle and folder. Its time callback reads the
            // application clock as whole seconds.
            incoming::Outbox outbox(a.db.handle(), a.db.folder(),
                                    [&a] { return static_cast<std::int64_t>(a.clock.now()); });
            // settle runs only after the flush has finished. Both sit inside the try, so their
            // exceptions are handled the same way.
            done = a.flushOutbox(outbox, true);
            outbox.settle();
        } catch (const std::exception &e) {
            std::cerr << "orvantis outbox: the outbox cannot be read: " << e.what() << "\n";
            return ctx.skipSave(ExitFailed);
        }
        std::cout << "sent\t" << done.sent << "\nfailed\t" << done.failed << "\n";
        return ExitOk;
    };
}

std::string outboxUsage() {
    return kUsage;
}

} // namespace orv::cli
