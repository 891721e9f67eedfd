// `orvantis maillog list | show ID | resend ID`: the record of every sending, and sending a logged
// message again as a new sending.
#include "cli/commands.h"
#include "cli/send_options.h"
#include "core/settings_keys.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/resend_log_message.h"

#include <iostream>

namespace orv::cli {

namespace {
// requirePositional has already ensured that a second positional exists. Zero, negative or
// non-numeric text is refused as a usage error.
std::int64_t idOf(const Args &args) {
    auto n = core::parseInteger(args.positional().at(1));
    if (!n || *n <= 0)
        throw UsageError("ID is the number `maillog list` shows");
    return *n;
}
} // namespace

// show and resend require exactly two positionals and list exactly one. Any other first word is a
// usage error before the database opens.
Work maillogRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    if (args.positional().empty())
        throw UsageError("maillog needs list, show ID or resend ID");
    const std::string what = args.positional()[0];
    if (what == "list")
        args.requirePositional(1, 1);
    else if (what == "show" || what == "resend")
        args.requirePositional(2, 2);
    else
        throw UsageError("unknown maillog command " + what);
    // list needs no record, so its id stays 0 and is never looked up.
    const std::int64_t id = what == "list" ? 0 : idOf(args);
    return [=](CommandContext &ctx) mutable -> int {
        listdb::Services &s = ctx.app.services;
        if (what == "list") {
            for (const auto &r : outgoing::listMailLog(*s.db))
                std::cout << r.index << '\t' << r.date << '\t' << r.recipients << '\t' << r.recipientCount
                          << '\t' << r.subject << '\n';
            // The list, show and not-found paths pass their exit code through skipSave. The resend
            // path returns its codes directly.
            return ctx.skipSave(ExitOk);
        }
        auto r = outgoing::readMailLog(*s.db, id);
        if (!r) {
            std::cerr << "No mail-log record " << id << "\n";
            return ctx.skipSave(ExitFailed);
        }
        if (what == "show") {
            std::cout << "Date: " << r->date << "\nSubject: " << r->subject
                      << "\nRecipients: " << r->recipients << "\nCount: " << r->recipientCount
                      << "\nHTML: " << (r->isHtml ? "yes" : "no") << "\n";
            for (const auto &a : r->attachments)
                std::cout << "Attachment: " << a << "\n";
            // A newline is added after the body only when the body is non-empty and does not
            // already end in one, so the output always ends cleanly.
            std::cout << "\n" << r->body << (r->body.empty() || r->body.back() == '\n' ? "" : "\n");
            return ctx.skipSave(ExitOk);
        }
        // resend: a new sending of the logged message to the recipients its mode names today.
        if (ctx.app.settings.EmailMethod < 0)
            ctx.app.settings.EmailMethod = outgoing::MethodSMTP;
        // A value here means the pre-sending offer ended the command, and its exit code is
        // returned unchanged.
        if (auto exit = offerBeforeNewSending(ctx))
            return *exit;
        auto out = outgoing::ResendLogMessage(s, ctx.app.mailSend(), id,
                                              [](outgoing::MessageDraft &, outgoing::Recipients &recipients) {
                                                  std::cerr << recipients.countView().lblcount << "\n";
                                                  return true;
                                              });
        // Only Sent exits 0, and it does so even when the sending was cancelled partway. Ended and
        // Failed print nothing here and fall through to ExitFailed.
        switch (out.status) {
        case outgoing::ResendOutcome::Sent:
            std::cout << "Sent to " << out.sentCount << " recipients" << (out.cancelled ? " (cancelled)" : "")
                      << "\n";
            return ExitOk;
        case outgoing::ResendOutcome::NothingToSend:
            std::cerr << "The record holds no message.\n";
            break;
        case outgoing::ResendOutcome::ManualRecipients:
            std::cerr << "The record's recipients were entered by hand and are not kept; use `send "
                         "--recipients`.\n";
            break;
        case outgoing::ResendOutcome::Ended:
        case outgoing::ResendOutcome::Failed:
            break;
        }
        return ExitFailed;
    };
}

std::string maillogUsage() {
    return "Usage: orvantis maillog list\n"
           "       orvantis maillog show ID\n"
           "       orvantis maillog resend ID\n\n"
           "list prints one line per sending: ID, date, recipients, their count and the subject, "
           "tab-separated.\n"
           "show prints a record with its message. resend sends the logged message again, as a new sending\n"
           "(with its own record), to the recipients its record names as the list holds them now; an\n"
           "attachment that no longer exists is asked about (--yes sends without it, --no stops).\n"
           "Recipients entered by hand are not logged, so such a record cannot be resent.\n";
}

} // namespace orv::cli
