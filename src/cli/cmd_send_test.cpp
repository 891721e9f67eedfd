// `orvantis send-test --to ADDRESS ...`: one e-mail through SendEmail with the configured transport.
#include "cli/commands.h"
#include "cli/mail_args.h"
#include "core/settings_keys.h"
#include "outgoing/mail/mail_send.h"

#include <iostream>

namespace orv::cli {

// The options are parsed and --method is checked before the work runs, so a usage error leaves the
// transport untouched.
Work sendTestRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {"--to", "--method", "--subject", "--body-file", "--attach"}, {"--html"});
    args.requirePositional(0, 0);
    // Exactly one --to is accepted; none or two both fail.
    if (args.values("--to").size() != 1)
        throw UsageError("--to ADDRESS is required once");
    // readMailArgs is given the fixed test subject and body text along with the args.
    MailArgs a = readMailArgs(args, "Orvantis test message", "This is a test message sent by Orvantis.\n");
    std::optional<long> method;
    if (auto m = args.value("--method")) {
        // An empty result from parseInteger, for a value that is not a number, is a usage error.
        method = core::parseInteger(*m);
        if (!method)
            throw UsageError("--method takes a number");
    }
    return [=](CommandContext &ctx) mutable -> int {
        outgoing::TdmMailSend &mail = ctx.app.mailSend();
        // The parsed long is narrowed to int. Without --method, EmailMethod is read from the
        // settings at the time the work runs.
        bool ok = mail.SendEmail(false, a.to, {}, {}, a.subject, a.body, "", a.html, a.attachments, true,
                                 method ? static_cast<int>(*method) : ctx.app.settings.EmailMethod, true);
        if (!ok) {
            // The failure text is read straight after the failed call, so it belongs to this
            // sending.
            std::cerr << "Not sent: " << mail.lastError() << "\n";
            return ExitFailed;
        }
        std::cout << "Sent\n";
        return ExitOk;
    };
}

std::string sendTestUsage() {
    return "Usage: orvantis send-test --to ADDRESS [--method N] [--subject S] [--body-file F] [--html]\n"
           "                          [--attach F]...\n\n"
           "Sends one e-mail to ADDRESS through the transport of --method (default EmailMethod): 0 the mail\n"
           "submission program (SendmailCommand), 1 and 2 the mail store's Drafts folder, 3 the SMTP server\n"
           "(SMTPHost, SMTPPort, SMTPSecurity, SMTPLogon, SMTPCAFile), 4 the relay server (not available).\n"
           "Any other number sends by method 0. Failures are shown and logged as in a sending; the exit\n"
           "status is 0 when the transport reports success, else 1 with the failure text.\n";
}

} // namespace orv::cli
