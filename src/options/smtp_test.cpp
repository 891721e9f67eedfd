// The SMTP test: the connection attempt's dialogue read into the steps the operator sees.
#include "options/smtp_test.h"

#include "core/text.h"

namespace orv::options {

namespace {
using outgoing::SmtpSecurity;

// A reply line "250-AUTH PLAIN" / "250 OK": its code and whether it is the last line of its reply.
struct Reply {
    // code holds the first three characters; text holds the whole reply line.
    std::string code, text;
    bool last = false;
};
// "250-AUTH PLAIN" has code "250" and is not last. "250 OK" is last, and so is a bare "250", being
// shorter than 4 characters.
Reply replyOf(const std::string &line) {
    Reply r;
    r.code = line.substr(0, 3);
    r.last = line.size() < 4 || line[3] == ' ';
    r.text = line;
    return r;
}

// Only the capability is upper-cased, so word must be given in upper case. "auth=LOGIN" and "AUTH
// PLAIN" offer "AUTH"; "AUTHX" does not.
bool offers(const std::vector<std::string> &capabilities, const std::string &word) {
    for (const std::string &c : capabilities)
        if (core::upperAscii(c.substr(0, word.size())) == word &&
            (c.size() == word.size() || c[word.size()] == ' ' || c[word.size()] == '='))
            return true;
    return false;
}
} // namespace

// Each client command that is recognised opens a step, and the last line of the following reply
// settles it. Lines before the first command settle the Connect step from the greeting. Commands
// not recognised here open no step, so their replies settle the latest open step.
SmtpTestResult readSmtpTest(const outgoing::SmtpConfig &config, const outgoing::SmtpOutcome &outcome) {
    SmtpTestResult r;
    const std::string where = config.host + ":" + std::to_string(config.port);
    r.steps.push_back(
        {(config.security == SmtpSecurity::Tls ? "Connect with TLS to " : "Connect to ") + where, false, ""});
    std::vector<std::string> capabilities; // of the latest EHLO
    bool startTlsSent = false, authSent = false, ehloSeen = false,
         encrypted = config.security == SmtpSecurity::Tls;
    std::string command; // the command whose reply is being read; empty: the greeting
    for (const std::string &line : outcome.dialogue) {
        if (line.rfind("C: ", 0) == 0) {
            command = line.substr(3);
            if (command == "EHLO" || command == "HELO") {
                capabilities.clear();
                // An EHLO sent again after encryption succeeded is shown with "(encrypted)".
                r.steps.push_back({ehloSeen && encrypted ? command + " (encrypted)" : command, false, ""});
                ehloSeen = true;
            } else if (command == "STARTTLS") {
                startTlsSent = true;
                r.steps.push_back({"STARTTLS", false, ""});
            } else if (command.rfind("AUTH", 0) == 0) {
                authSent = true;
                r.steps.push_back({"Login (" + command + ")", false, ""});
            } else if (command == "NOOP") {
                r.steps.push_back({"NOOP", false, ""});
            }
            continue;
        }
        // Server lines are read past their first three characters, the same width as the "C: "
        // prefix.
        const Reply reply = replyOf(line.substr(3));
        // Each EHLO reply line contributes its text after the code and separator, so "250-AUTH
        // PLAIN" adds "AUTH PLAIN".
        if (command == "EHLO" && reply.text.size() > 4)
            capabilities.push_back(reply.text.substr(4));
        // A 334 during AUTH is a challenge, not the result, so the login step waits for its final
        // reply.
        if (!reply.last || (command.rfind("AUTH", 0) == 0 && reply.code == "334"))
            continue; // a login's challenge, or a line before the last of a reply
        SmtpTestStep &step = r.steps.back();
        step.detail = reply.text;
        if (command.empty())
            step.ok = reply.code == "220";
        else if (command == "STARTTLS")
            step.ok = encrypted = reply.code == "220";
        else if (command.rfind("AUTH", 0) == 0)
            step.ok = reply.code == "235";
        else
            step.ok = reply.code == "250";
        if (!step.ok && command.rfind("AUTH", 0) == 0)
            step.detail = "The server refused the user name or password (" + reply.text + ")";
    }
    // With no STARTTLS sent, this is a failure when StartTls was required, and otherwise a passing
    // note that the connection is plain.
    if (ehloSeen && !startTlsSent && config.security != SmtpSecurity::Tls) {
        if (config.security == SmtpSecurity::StartTls)
            r.steps.push_back({"STARTTLS", false,
                               "The server does not offer STARTTLS, so the connection cannot be encrypted."});
        else
            r.steps.push_back(
                {"STARTTLS", true, "Not offered by the server: the connection is not encrypted."});
    }
    // The detail tells apart a server that offered AUTH but was never asked from one that offers
    // no AUTH at all.
    if (config.logon && outcome.ok && !authSent)
        r.steps.push_back(
            {"Login", false,
             offers(capabilities, "AUTH")
                 ? "The server did not ask for a login."
                 : "The server offers no login (AUTH), so the user name and password cannot be used."});
    // A failure that no step shows gets its own step, named TLS when STARTTLS had succeeded.
    if (!outcome.ok && r.steps.back().ok)
        r.steps.push_back({startTlsSent && encrypted ? "TLS" : "Connection", false, outcome.error});
    // A failed step that has no reply text gets the outcome's error as its detail.
    if (!outcome.ok && r.steps.back().detail.empty())
        r.steps.back().detail = outcome.error;
    // The result is OK only when the outcome succeeded and every step passed.
    r.ok = outcome.ok;
    for (const SmtpTestStep &s : r.steps)
        r.ok = r.ok && s.ok;
    r.message = "SMTP test of " + where + ":\n";
    for (const SmtpTestStep &s : r.steps)
        r.message +=
            "\n" + s.name + ": " + (s.ok ? "OK" : "FAILED") + (s.detail.empty() ? "" : " - " + s.detail);
    r.message += r.ok ? "\n\nThe SMTP settings work. No mail was sent."
                      : "\n\nThe SMTP settings do not work. No mail was sent.";
    return r;
}

// The client disconnects before the dialogue is read, so the test never leaves a connection open.
SmtpTestResult testSmtpServer(const outgoing::SmtpConfig &config) {
    outgoing::SmtpClient client(config);
    outgoing::SmtpOutcome outcome = client.connect();
    client.disconnect();
    return readSmtpTest(config, outcome);
}

} // namespace orv::options
