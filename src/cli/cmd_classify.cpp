// `orvantis classify [--dry-run] [--explain] FILE...`: each file read as one list message and
// handled as a scan handles it; one line per file with the outcome and the addresses acted on.
#include "app/classify_messages.h"
#include "cli/commands.h"
#include "core/stop_signals.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis classify [--dry-run] [--explain] FILE...\n\n"
    "Reads each FILE as one e-mail message (RFC 5322) and handles it as a scan of the list\n"
    "folder would: automatic replies, delivery warnings, web forms, bounces, confirmations and\n"
    "subscribe, unsubscribe and change requests, carried out on the list with their\n"
    "acknowledgements, confirmation e-mails, statistics and log lines. Mail from a mailing list\n"
    "or a list manager (List-Id, List-Unsubscribe, List-Post and the other list headers,\n"
    "Precedence: bulk or list, a list manager's address) is never a request of its sender: it is\n"
    "not handled unless it is a bounce or an automatic reply. A group named in a message that the\n"
    "list does not know is asked about only on a terminal without --yes or --no; otherwise (and\n"
    "when the name is longer than 50 characters) the request goes to the error list, as under cron.\n\n"
    "Prints one line per file: the file name, a tab, the outcome, a tab, the addresses acted on\n"
    "(comma-separated, in order; empty when none). Outcomes: auto-reply, delivery-warning,\n"
    "web-form, bounce, change, subscribe, unsubscribe, confirm-requested, confirmed,\n"
    "not-handled (also a confirmation whose token was used already or has expired). Control\n"
    "characters in a field are printed escaped (\\r, \\n, \\t, \\xNN), so each line stays one line.\n\n"
    "  --dry-run   make and print the same decisions, but change, send and log nothing\n"
    "  --explain   add two columns: the rule of the bounce reader that read a delivery report\n"
    "              (empty when none did), and the rules tried in order with their verdicts:\n"
    "              auto-reply, delivery-warning, web-form, bounce, list-mail, confirmation,\n"
    "              request, each =off (turned off by its setting), =no, =yes (decided the\n"
    "              outcome) or =error (failed, logged in the debug log; the next rule is tried),\n"
    "              for example \"auto-reply=off,delivery-warning=no,web-form=off,bounce=yes\"\n\n"
    "Acknowledgements and confirmation e-mails are sent once each file's request is committed\n"
    "(see `orvantis outbox`); SIGTERM or Ctrl-C stops after the file in hand.\n\n"
    "Exit status: 0 when every file was read and handled, 1 when a file could not be read or\n"
    "its handling failed (the reason on standard error), or a signal stopped the run.\n";

// A field of the output with its control characters escaped: a tab or line break in a decoded
// subject or address must not break the line or its columns.
std::string printable(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}

std::string joined(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

} // namespace

Work classifyRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--dry-run", "--explain"});
    args.requirePositional(1, SIZE_MAX);
    const bool dry = args.flag("--dry-run"), explain = args.flag("--explain");
    return [=](CommandContext &ctx) mutable -> int {
        int exit = ExitOk;
        core::StopOnSignals stopOnSignals; // SIGTERM or Ctrl-C: stop between files
        {
            std::optional<app::ClassifyMessages> run;
            try {
                run.emplace(ctx.app, dry);
            } catch (const std::exception &e) {
                std::cerr << "orvantis classify: the pending confirmations or the outbox cannot be opened: "
                          << e.what() << "\n";
                return ctx.skipSave(ExitFailed);
            }
            for (const std::string &file : args.positional()) {
                if (core::stopRequested())
                    break;
                const app::MessageClassified r = run->classifyFile(file);
                if (!r.error.empty()) {
                    std::cerr << "orvantis classify: " << file << ": " << r.error << "\n";
                    exit = ExitFailed;
                    if (!r.read)
                        continue;
                }
                const incoming::Classification &c = r.classification;
                std::cout << printable(file) << '\t' << incoming::outcomeName(c.outcome) << '\t'
                          << printable(joined(c.addresses));
                if (explain)
                    std::cout << '\t' << printable(c.rule) << '\t' << c.explanation();
                std::cout << '\n';
            }
        }
        if (core::stopRequested()) {
            std::cerr << "orvantis classify: stopped by signal " << core::stopSignal() << "\n";
            exit = ExitFailed;
        }
        return dry ? ctx.skipSave(exit) : exit;
    };
}

std::string classifyUsage() {
    return kUsage;
}

} // namespace orv::cli
