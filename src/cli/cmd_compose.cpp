// `orvantis compose --to ADDRESS ...`: prints the message the composer makes, without sending it.
#include "cli/commands.h"
#include "cli/mail_args.h"
#include "outgoing/mail/mail_send.h"

#include <iostream>

namespace orv::cli {

Work composeRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, kMailValueOptions, {"--html", "--list-mail", "--ack"});
    args.requirePositional(0, 0);
    if (args.flag("--list-mail") && args.flag("--ack"))
        throw UsageError("--list-mail and --ack exclude each other");
    MailArgs a = readMailArgs(args, "", "");
    return [=](CommandContext &ctx) mutable -> int {
        outgoing::TdmMailSend &mail = ctx.app.mailSend();
        auto kind = args.flag("--list-mail") ? outgoing::MailKind::ListMail
                    : args.flag("--ack")     ? outgoing::MailKind::Acknowledgement
                                             : outgoing::MailKind::Other;
        try {
            auto m = mail.buildMessage(a.to, a.cc, {}, a.subject, a.body, "", a.html, a.attachments, kind);
            std::cout << outgoing::composeMessage(m).bytes << std::flush;
        } catch (const outgoing::ComposeError &e) {
            std::cerr << e.what() << "\n";
            return ExitFailed;
        }
        return ExitOk;
    };
}

std::string composeUsage() {
    return "Usage: orvantis compose --to ADDRESS [--to ADDRESS]... [--cc A]... [--subject S] [--body-file "
           "F]\n"
           "                        [--html] [--attach F]... [--list-mail] [--ack]\n\n"
           "Prints the RFC 5322 message (CRLF line ends) that sending these values would produce, with the\n"
           "sender settings SMTPName, SMTPEmail, ReadReceipt and RemoveAddress. Nothing is sent.\n"
           "  --html        the body is HTML (with attachments: a plain and an HTML alternative)\n"
           "  --list-mail   a sending to the list (List-Unsubscribe when RemoveAddress is set)\n"
           "  --ack         an acknowledgement (Auto-Submitted: auto-replied)\n"
           "An address that does not parse or an unreadable attachment fails with exit status 1.\n";
}

} // namespace orv::cli
