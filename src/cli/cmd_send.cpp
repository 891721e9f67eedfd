// `orvantis send ...`: one sending to the list with its checks, questions, mail-log record and summary;
// `send --resume` finishes an interrupted one.
#include "cli/commands.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "listdb/send_list.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/resume_sending.h"
#include "outgoing/send_run.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace orv::cli {

namespace {
std::string readText(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const std::string &file) {
    std::istringstream in(readText(file));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

int number(const Args &args, const std::string &name, int fallback) {
    auto v = args.value(name);
    if (!v)
        return fallback;
    auto n = core::parseInteger(*v);
    if (!n || *n < 0)
        throw UsageError(name + " takes a number of 0 or more");
    return static_cast<int>(*n);
}
} // namespace

int sendRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw,
              {"--subject", "--body-file", "--html-file", "--rtf-file", "--filter", "--recipients", "--to",
               "--cc", "--attach", "--image", "--per-email", "--method", "--stagger", "--test"},
              {"--all", "--ignore-invalid", "--resume"});
    args.requirePositional(0, 0);
    const bool resume = args.flag("--resume");
    int bodies = 0;
    for (const char *o : {"--body-file", "--html-file", "--rtf-file"})
        bodies += args.value(o) ? 1 : 0;
    int modes = (args.flag("--all") ? 1 : 0) + (args.value("--filter") ? 1 : 0) +
                (args.value("--recipients") ? 1 : 0);
    if (!resume && (!args.value("--subject") || bodies != 1))
        throw UsageError("--subject and one of --body-file, --html-file, --rtf-file are required");
    if (modes > 1)
        throw UsageError("choose one of --all, --filter, --recipients");
    if (args.flag("--ignore-invalid") && !args.value("--recipients"))
        throw UsageError("--ignore-invalid goes with --recipients");

    outgoing::MessageDraft draft;
    if (!resume) {
        draft.subject = *args.value("--subject");
        if (auto f = args.value("--body-file")) {
            draft.editorText = draft.editorPlain = readText(*f);
        } else if (auto f = args.value("--html-file")) {
            draft.isHtml = draft.customHtmlLoaded = true;
            draft.customHtml = readText(*f);
        } else if (auto f = args.value("--rtf-file")) {
            draft.isHtml = true;
            draft.editorText = readText(*f);
        }
        draft.attachments = args.values("--attach");
        draft.imageSource = args.values("--image");
    }
    std::vector<std::string> manual;
    if (auto f = args.value("--recipients"))
        manual = readLines(*f);

    if (!ctx.open())
        return ExitFailed;
    core::Settings &settings = ctx.app.settings;
    settings.EmailMethod = number(args, "--method", settings.EmailMethod < 0 ? 3 : settings.EmailMethod);
    settings.StaggerDelay = number(args, "--stagger", settings.StaggerDelay);
    if (args.value("--per-email"))
        settings.MessageRecipientCount = number(args, "--per-email", 250);
    listdb::Services &s = ctx.app.services;
    outgoing::TdmMailSend &mail = ctx.app.mailSend();

    if (auto pending = outgoing::pendingResume(s)) {
        if (resume || ctx.op.confirm(outgoing::resumeQuestion(pending->total, pending->sent))) {
            bool ok = outgoing::ResumeSending(s, mail, pending->record);
            return ctx.close() && ok ? ExitOk : ExitFailed;
        }
        // Only one sending is kept for a resume; a new one gives the old one up.
        outgoing::abandonInterruptedSending(s, pending->record);
        std::cerr << "The interrupted sending was given up.\n";
    } else if (resume) {
        std::cerr << "There is no interrupted sending to resume.\n";
        return ExitFailed;
    }

    if (!listdb::CreateSendMailTable(ctx.app.db, ctx.op))
        return ExitFailed;
    outgoing::ListSelection selection;
    if (auto f = args.value("--filter"))
        selection = {3, *f, "Contacts from Current Search"};
    outgoing::Recipients recipients(s, selection);
    if (args.value("--recipients")) {
        recipients.ignoreInvalid = args.flag("--ignore-invalid");
        recipients.setMode(outgoing::RecipientMode::Manual);
        recipients.setManualLines(manual);
    } else if (args.flag("--all")) {
        recipients.setMode(outgoing::RecipientMode::All);
    }
    for (auto a : args.values("--to"))
        recipients.addExtra(outgoing::ExtraBox::To, a);
    for (auto a : args.values("--cc"))
        recipients.addExtra(outgoing::ExtraBox::CC, a);
    recipients.recount();
    std::cerr << recipients.countView().lblcount << "\n";

    outgoing::SendRun run(s, mail, recipients, draft);
    bool ok;
    if (auto test = args.value("--test"))
        ok = run.SendTest(*test);
    else
        ok = run.btnSendClick();
    listdb::FreeSendMailTable(ctx.app.db, run.DeleteSendTable);
    if (ok && !args.value("--test"))
        std::cout << "Sent to " << run.SentCount << " recipients" << (run.cancelled() ? " (cancelled)" : "")
                  << "\n";
    return ctx.close() && ok ? ExitOk : ExitFailed;
}

std::string sendUsage() {
    return "Usage: orvantis send --subject S (--body-file F | --html-file F | --rtf-file F)\n"
           "                     [--all | --filter EXPR | --recipients FILE [--ignore-invalid]]\n"
           "                     [--to A]... [--cc A]... [--attach F]... [--image F]... [--per-email N]\n"
           "                     [--method N] [--stagger S] [--test ADDRESS]\n"
           "       orvantis send --resume\n\n"
           "Sends the message to the list: every entry (--all, the default), the entries passing the filter\n"
           "EXPR (as `list --filter` takes it), or the addresses of FILE, one a line (\"Name <address>\"\n"
           "allowed; with --ignore-invalid invalid lines are left out and saved to Rejects.txt). --to and\n"
           "--cc go on every e-mail; the list goes in BCC, --per-email N a time (default\n"
           "MessageRecipientCount; 1 sends each recipient their own e-mail in To). A body with merge fields\n"
           "(%FULL_NAME%, %FIRST_NAME%, %SURNAME%, %COMPANY%, %DATE%, %EMAIL%) asks to send one e-mail per\n"
           "recipient. --html-file sends the HTML as it is; --rtf-file converts the rich text to HTML, its\n"
           "%IMAGEn% markers naming the --image files in order. --method chooses the transport (default\n"
           "EmailMethod), --stagger waits S seconds between e-mails (countdown on stderr). --test ADDRESS\n"
           "sends one test message with the test values to ADDRESS and logs nothing.\n"
           "Questions are answered with --yes / --no. The sending is recorded in the mail log first.\n"
           "A sending that is cut off (Ctrl-C, kill, power loss) keeps its recipients: `send --resume` (or\n"
           "the question the next `send` asks) sends to those not yet sent; at most the one e-mail in\n"
           "flight when it was cut off can arrive twice. Exit status 0 when the sending ran, else 1.\n";
}

} // namespace orv::cli
