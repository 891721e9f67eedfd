// `orvantis maillog list | show ID | resend ID`: the record of every sending, and sending a logged
// message again as a new sending.
#include "cli/commands.h"
#include "cli/send_options.h"
#include "core/settings_keys.h"
#include "listdb/send_list.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/send_run.h"

#include <filesystem>
#include <iostream>

namespace orv::cli {

namespace {
std::int64_t idOf(const Args &args) {
    auto n = core::parseInteger(args.positional().at(1));
    if (!n || *n <= 0)
        throw UsageError("ID is the number `maillog list` shows");
    return *n;
}

// The recipient choice a logged record names: its list-view mode (tab digit and filter expression).
outgoing::ListSelection selectionOf(const std::string &recipientString, const std::string &description) {
    outgoing::ListSelection s;
    if (recipientString.empty())
        return s;
    s.tabIndex = recipientString[0] - '0';
    s.filter = recipientString.substr(1);
    s.modeText = description;
    return s;
}
} // namespace

int maillogRun(CommandContext &ctx, const std::vector<std::string> &raw) {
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
    const std::int64_t id = what == "list" ? 0 : idOf(args);
    if (!ctx.open())
        return ExitFailed;
    listdb::Services &s = ctx.app.services;
    if (what == "list") {
        for (const auto &r : outgoing::listMailLog(s))
            std::cout << r.index << '\t' << r.date << '\t' << r.recipients << '\t' << r.recipientCount << '\t'
                      << r.subject << '\n';
        return ExitOk;
    }
    auto r = outgoing::readMailLog(s, id);
    if (!r) {
        std::cerr << "No mail-log record " << id << "\n";
        return ExitFailed;
    }
    if (what == "show") {
        std::cout << "Date: " << r->date << "\nSubject: " << r->subject << "\nRecipients: " << r->recipients
                  << "\nCount: " << r->recipientCount << "\nHTML: " << (r->isHtml ? "yes" : "no") << "\n";
        for (const auto &a : r->attachments)
            std::cout << "Attachment: " << a << "\n";
        std::cout << "\n" << r->body << (r->body.empty() || r->body.back() == '\n' ? "" : "\n");
        return ExitOk;
    }
    // resend: a new sending of the logged message to the recipients its mode names today.
    if (r->subject.empty() && r->body.empty()) {
        std::cerr << "The record holds no message.\n";
        return ExitFailed;
    }
    if (r->recipientString.empty()) {
        std::cerr
            << "The record's recipients were entered by hand and are not kept; use `send --recipients`.\n";
        return ExitFailed;
    }
    outgoing::MessageDraft draft;
    draft.subject = r->subject;
    draft.isHtml = r->isHtml;
    draft.customHtmlLoaded = r->customHtml;
    (r->customHtml ? draft.customHtml : draft.editorText) = r->body;
    if (!r->isHtml)
        draft.editorPlain = r->body;
    for (auto it = r->attachments.rbegin(); it != r->attachments.rend(); ++it) {
        if (std::filesystem::exists(*it))
            continue;
        if (!ctx.op.confirm("The attached file, " + *it +
                            ", cannot be located.  Do you still want to send this message?"))
            return ExitFailed;
    }
    for (const auto &a : r->attachments)
        if (std::filesystem::exists(a))
            draft.attachments.push_back(a);
    if (ctx.app.settings.EmailMethod < 0)
        ctx.app.settings.EmailMethod = 3;
    if (auto exit = offerBeforeNewSending(ctx))
        return *exit;
    if (!listdb::CreateSendMailTable(ctx.app.db, ctx.op))
        return ExitFailed;
    outgoing::Recipients recipients(s, selectionOf(r->recipientString, r->recipients));
    if (r->recipientString == "0" || r->recipientString[0] < '2')
        recipients.setMode(outgoing::RecipientMode::All);
    recipients.recount();
    std::cerr << recipients.countView().lblcount << "\n";
    outgoing::SendRun run(s, ctx.app.mailSend(), recipients, draft);
    bool ok = run.btnSendClick();
    listdb::FreeSendMailTable(ctx.app.db, run.DeleteSendTable);
    if (ok)
        std::cout << "Sent to " << run.SentCount << " recipients\n";
    return ctx.close() && ok ? ExitOk : ExitFailed;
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
