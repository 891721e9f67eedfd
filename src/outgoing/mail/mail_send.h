// The mail-send module: SendEmail hands one finished e-mail to one of the five transports by its
// method number (0 submission program, 1 and 2 the mail store's Drafts, 3 SMTP, 4 the relay that is
// never started), keeps the send log and shows send errors through the operator port.
#pragma once

#include "outgoing/mail/composer.h"
#include "outgoing/mail/send_method.h"
#include "outgoing/mail/smtp_client.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
class Operator;
class Progress;
} // namespace orv::core

namespace orv::outgoing {

// A recipient the transport did not deliver to, with the server's reply ("550 5.1.1 <a@b>: ...").
struct RecipientRefusal {
    std::string address, reply;
    // A 5xx reply refuses for good; a 4xx reply, or none (the connection dropped), may pass later.
    bool permanent() const { return !reply.empty() && reply[0] == '5'; }
    bool operator==(const RecipientRefusal &) const = default;
};

// What became of one e-mail. Converts to true when the transport took it (for some recipients at
// least), so callers that only need that keep testing it as a bool.
struct SendOutcome {
    bool sent = false;
    std::string error;            // why not (or which recipients were refused), as shown and logged
    bool connectionError = false; // the server could not be reached or the connection dropped
    // Recipients the server refused, each with its reply. When the server refused the whole e-mail
    // (at MAIL FROM, DATA or after the message) every recipient it had taken is here with that reply.
    std::vector<RecipientRefusal> refused;
    std::string reply; // the server's reply that refused the e-mail as a whole (empty otherwise)
    operator bool() const { return sent; } // NOLINT: implicit on purpose, see above

    static SendOutcome taken() {
        SendOutcome o;
        o.sent = true;
        return o;
    }
    static SendOutcome failed(std::string error) {
        SendOutcome o;
        o.error = std::move(error);
        return o;
    }
};

// What the module works with.
struct MailSendServices {
    core::Settings &settings;
    core::Logs &logs;
    core::Operator &op;
    core::Progress &progress;
};

class TdmMailSend {
public:
    explicit TdmMailSend(MailSendServices services);
    ~TdmMailSend();
    TdmMailSend(const TdmMailSend &) = delete;
    TdmMailSend &operator=(const TdmMailSend &) = delete;

    // One e-mail through the transport of Method (anything outside 1 to 4 is 0): what became of it.
    // Kind adds the list or auto-reply headers.
    SendOutcome SendEmail(bool Test, const std::vector<std::string> &To, const std::vector<std::string> &CC,
                          const std::vector<std::string> &BCC, const std::string &Subject,
                          const std::string &Body, const std::string &PlainText, bool IsHTML,
                          const std::vector<std::string> &Attachments, bool ShowErrors, int Method,
                          bool ConnectEach, MailKind Kind = MailKind::Other);

    // The same for a message already built (buildMessage, then what SendEmail's arguments cannot
    // say: another From, a Reply-To).
    SendOutcome SendMessage(bool Test, const OutgoingMessage &m, bool ShowErrors, int Method,
                            bool ConnectEach);

    // "SENDING: " + Text to the debug log; with SendLog on, Text as a line of SendLog.txt in the
    // settings folder (deleted first when StartNew). File errors are ignored.
    void WriteSendLog(const std::string &Text, bool StartNew = false);
    // While held (a sending runs), SendLog.txt stays open between lines instead of being opened for
    // each; every line still reaches the file at once. Releasing closes it.
    void holdSendLog(bool hold);
    // The "Sending Error" dialog unless HideSendErrors; Abort may set ProgressCancelled.
    void ShowSendError(const std::string &Text);

    // Opens the SMTP connection a batch then shares (progress "Connecting to your SMTP Server...").
    // Not sent when it failed: logged as "SMTP Connection Error: " + text, the text in the outcome.
    SendOutcome SMTPConnect();
    // Closes it (always closing the progress window).
    void SMTPDisconnect();

    // The message as the composer makes it from these arguments and the sender settings.
    OutgoingMessage buildMessage(const std::vector<std::string> &To, const std::vector<std::string> &CC,
                                 const std::vector<std::string> &BCC, const std::string &Subject,
                                 const std::string &Body, const std::string &PlainText, bool IsHTML,
                                 const std::vector<std::string> &Attachments, MailKind Kind) const;

    // Set by "Do not show further errors"; the send run clears it at the start of each sending.
    bool HideSendErrors = false;
    // "Show Recipients" of the error dialog; the send run fills it while it runs.
    std::function<void()> ShowRecipients;
    // Opens a test message (an .eml file) in the desktop's mail program; default: xdg-open.
    std::function<bool(const std::string &emlPath)> openInMailProgram;
    // SMTP time-outs in seconds (a silent server fails within connect + response time).
    long smtpConnectTimeout = 30, smtpResponseTimeout = 30;

    // The failure text of the last SendEmail or SMTPConnect (empty after a success), for callers
    // that keep only the bool; the outcome carries the same text.
    const std::string &lastError() const { return lastError_; }
    // The open SMTP connection's client, for figures (nullptr when none).
    const SmtpClient *smtpClient() const { return smtp_.get(); }

private:
    SendOutcome MAPISend(bool Test, const OutgoingMessage &m, bool ShowErrors);
    SendOutcome CDOSend(bool Test, const OutgoingMessage &m, bool ShowErrors);
    SendOutcome OLESend(bool Test, const OutgoingMessage &m, bool ShowErrors);
    SendOutcome SMTPSend(const OutgoingMessage &m, bool ShowErrors, bool ConnectEach);
    SendOutcome ServerSend();
    // The SMTP client's outcome in the module's terms: the text shown ("Error connecting to the
    // Internet" for connection failures, else the server's reply) and the refusals.
    SendOutcome fromSmtp(const SmtpOutcome &o, const std::vector<std::string> &envelope) const;
    void logRecipients(const OutgoingMessage &m);
    bool storeDraft(const OutgoingMessage &m, std::string &error);
    // A message the transport did not take: remembered for lastError(), logged as logPrefix + the
    // outcome's error and, with ShowErrors, shown in the send error dialog. Returns the outcome.
    SendOutcome sendFailed(const char *method, const char *logPrefix, SendOutcome failed, bool ShowErrors);
    // A message that could not be made (not composed, a file not readable): remembered, logged as
    // "Error: " + error and, with ShowErrors, told in a box (a warning or information) as lead and the
    // sentence on changing the sending method. Not sent.
    SendOutcome notComposed(const std::string &error, bool ShowErrors, bool asWarning,
                            const std::string &lead);
    SmtpConfig smtpConfig() const;

    MailSendServices s_;
    std::unique_ptr<SmtpClient> smtp_;
    std::string lastError_;
    bool holdSendLog_ = false;
    std::FILE *sendLog_ = nullptr; // open while held
};

// How the connection test finds the machine's addresses: its host name (none when it cannot be
// read) and a name's IPv4 addresses in dotted form, in the resolver's order. Tests put their own.
struct HostLookup {
    std::function<std::optional<std::string>()> hostName;
    std::function<std::vector<std::string>(const std::string &name)> addressesOf;
};
// The system's: gethostname and getaddrinfo.
HostLookup systemHostLookup();

// True when the host name resolves and the last of its addresses is not empty nor "127.0.0.1".
bool HasLocalAddress(const HostLookup &lookup);
// Whether the machine has an address other than the loopback one (HasLocalAddress). Linux has no
// dial-up value to consult, so this first evaluation decides; each call evaluates afresh.
bool IsConnectedToInternet(const HostLookup &lookup = systemHostLookup());

// The SMTP and relay settings dialogs the chooser opens; true when the operator confirmed.
struct SettingsDialogs {
    std::function<bool()> smtpSettings, relaySettings;
};

// The method chooser for EmailMethod or AltSendMethod (Restricted disables the methods that need the
// mail program's dialogs): the chosen method, or Current when the operator cancels.
int GetSendingMethod(core::Settings &settings, core::Operator &op, int Current, bool Restricted,
                     const SettingsDialogs &dialogs);

// Before a sending while EmailMethod was never chosen (negative): the question of using the default,
// the mail submission program; OK sets EmailMethod to 0, Cancel returns false (no sending). An unset
// AltSendMethod then takes EmailMethod.
bool DefaultMethodQuestion(core::Settings &settings, core::Operator &op);

// When EmailMethod is 4 and more than one recipient per e-mail is set: the question of switching
// MessageRecipientCount to 1 permanently; RecipientsPerEmail becomes 1 either way.
void RelayQuestion(core::Settings &settings, core::Operator &op, int &RecipientsPerEmail);

} // namespace orv::outgoing
