// SendEmail's dispatch, the send log, the error dialog, the SMTP connection and the SMTP and relay
// transports. The store-based and submission transports are in store_transports.cpp.
#include "outgoing/mail/mail_send.h"

#include "core/files.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"

#include <cstdio>

namespace orv::outgoing {

namespace {
const char *kChangeMethod = "You can change your sending method under View|Options, Sending.";

// "The server refused the recipients: " and one "address: reply" a line.
std::string refusedText(const std::vector<RecipientRefusal> &refused) {
    // Each refusal is preceded by CRLF, so two refusals give three lines: the lead and one
    // "address: reply" line for each.
    std::string text = "The server refused the recipients: ";
    for (const auto &r : refused)
        text += "\r\n" + r.address + ": " + r.reply;
    return text;
}
} // namespace

TdmMailSend::TdmMailSend(MailSendServices services) : s_(services) {}

// Drops the hold, so a send log file still open is closed.
TdmMailSend::~TdmMailSend() {
    holdSendLog(false);
}

SendOutcome TdmMailSend::SendEmail(bool Test, const std::vector<std::string> &To,
                                   const std::vector<std::string> &CC, const std::vector<std::string> &BCC,
                                   const std::string &Subject, const std::string &Body,
                                   const std::string &PlainText, bool IsHTML,
                                   const std::vector<std::string> &Attachments, bool ShowErrors, int Method,
                                   bool ConnectEach, MailKind Kind) {
    return SendMessage(Test, buildMessage(To, CC, BCC, Subject, Body, PlainText, IsHTML, Attachments, Kind),
                       ShowErrors, Method, ConnectEach);
}

SendOutcome TdmMailSend::SendMessage(bool Test, const OutgoingMessage &m, bool ShowErrors, int Method,
                                     bool ConnectEach) {
    // Cleared on every dispatch, so an error from an earlier message is not reported for this one.
    lastError_.clear();
    // Any unknown Method falls through to MAPI; MethodServer ignores the message entirely.
    switch (Method) {
    case MethodCDO:
        return CDOSend(Test, m, ShowErrors);
    case MethodOLE:
        return OLESend(Test, m, ShowErrors);
    case MethodSMTP:
        return SMTPSend(m, ShowErrors, ConnectEach);
    case MethodServer:
        return ServerSend();
    default:
        return MAPISend(Test, m, ShowErrors);
    }
}

// The sender, the read receipt and the remove-address flag come from the settings; everything else
// comes from the arguments.
OutgoingMessage TdmMailSend::buildMessage(const std::vector<std::string> &To,
                                          const std::vector<std::string> &CC,
                                          const std::vector<std::string> &BCC, const std::string &Subject,
                                          const std::string &Body, const std::string &PlainText, bool IsHTML,
                                          const std::vector<std::string> &Attachments, MailKind Kind) const {
    const core::Settings &set = s_.settings;
    OutgoingMessage m;
    m.fromName = set.SMTPName;
    m.fromAddress = set.SMTPEmail;
    m.to = To;
    m.cc = CC;
    m.bcc = BCC;
    m.subject = Subject;
    m.body = Body;
    m.plainText = PlainText;
    m.isHtml = IsHTML;
    m.attachments = Attachments;
    m.readReceipt = set.ReadReceipt;
    m.removeAddress = set.RemoveAddress;
    m.kind = Kind;
    return m;
}

void TdmMailSend::WriteSendLog(const std::string &Text, bool StartNew) {
    // The debug log gets every line, even when the SendLog setting is off.
    s_.logs.AddToDebugLog("SENDING: " + Text);
    if (!s_.settings.SendLog)
        return;
    // StartNew reopens the file with "wb", so it is truncated. Without a hold, each call opens,
    // appends and closes the file.
    if (StartNew || !holdSendLog_) {
        if (sendLog_)
            std::fclose(sendLog_);
        sendLog_ = nullptr;
    }
    if (!sendLog_)
        sendLog_ =
            std::fopen(s_.settings.SettingsFolder("SendLog.txt", false).c_str(), StartNew ? "wb" : "ab");
    if (!sendLog_)
        return;
    std::fwrite(Text.data(), 1, Text.size(), sendLog_);
    std::fputc('\n', sendLog_);
    std::fflush(sendLog_); // a killed run keeps every line it logged
    if (!holdSendLog_) {
        std::fclose(sendLog_);
        sendLog_ = nullptr;
    }
}

// Closing on release means the next write reopens the file in append mode.
void TdmMailSend::holdSendLog(bool hold) {
    holdSendLog_ = hold;
    if (!hold && sendLog_) {
        std::fclose(sendLog_);
        sendLog_ = nullptr;
    }
}

SendOutcome TdmMailSend::sendFailed(const char *method, const char *logPrefix, SendOutcome failed,
                                    bool ShowErrors) {
    lastError_ = failed.error;
    std::string line = failed.error; // one line in the log
    // Turns "a\r\nb" into "a; b" for the log only; the dialog still shows failed.error with its
    // line breaks.
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
        line.replace(at, 2, "; ");
    WriteSendLog(logPrefix + line);
    if (ShowErrors)
        ShowSendError(std::string("Sending of message with ") + method + " failed with the error: \r\n\r\n" +
                      failed.error);
    failed.sent = false;
    return failed;
}

// For a message that could not be built or sent to: lead is followed by the hint on changing the
// sending method, shown as a warning or as information.
SendOutcome TdmMailSend::notComposed(const std::string &error, bool ShowErrors, bool asWarning,
                                     const std::string &lead) {
    lastError_ = error;
    WriteSendLog("Error: " + error);
    if (ShowErrors)
        s_.op.messageBox(asWarning ? core::BoxKind::Warning : core::BoxKind::Information, core::Buttons::Ok,
                         lead + kChangeMethod);
    return SendOutcome::failed(error);
}

void TdmMailSend::ShowSendError(const std::string &Text) {
    if (HideSendErrors)
        return;
    // The loop reopens the dialog after "Show recipients", and after an Abort that is not
    // confirmed; hideFurther is applied only when the dialog closes for good.
    for (;;) {
        core::SendErrorAnswer a = s_.op.sendErrorDialog(Text, static_cast<bool>(ShowRecipients));
        if (a.button == core::SendErrorButton::ShowRecipients) {
            if (ShowRecipients)
                ShowRecipients();
            continue;
        }
        if (a.button == core::SendErrorButton::Abort) {
            if (!s_.op.confirm("Are you sure you want to abort sending of your message?"))
                continue; // No keeps the dialog open
            HideSendErrors = a.hideFurther;
            s_.progress.cancelPressed(); // "Are you sure you want to cancel processing?"
            return;
        }
        HideSendErrors = a.hideFurther;
        return;
    }
}

void TdmMailSend::logRecipients(const OutgoingMessage &m) {
    for (const auto &a : m.to)
        WriteSendLog("Adding Recipient: " + a);
    for (const auto &a : m.cc)
        WriteSendLog("Adding CC Recipient: " + a);
    for (const auto &a : m.bcc)
        WriteSendLog("Adding BCC Recipient: " + a);
}

// Any security setting other than StartTls or Tls maps to None.
SmtpConfig TdmMailSend::smtpConfig() const {
    const core::Settings &set = s_.settings;
    SmtpConfig c;
    c.host = set.SMTPHost;
    c.port = set.SMTPPort;
    c.security = set.SMTPSecurity == core::MailStoreSecurity::StartTls ? SmtpSecurity::StartTls
                 : set.SMTPSecurity == core::MailStoreSecurity::Tls    ? SmtpSecurity::Tls
                                                                       : SmtpSecurity::None;
    c.logon = set.SMTPLogon;
    c.user = set.SMTPID;
    c.password = set.SmtpPassword;
    c.caFile = set.SMTPCAFile;
    c.connectTimeoutSec = smtpConnectTimeout;
    c.responseTimeoutSec = smtpResponseTimeout;
    // The desktop's windows repaint and take a Cancel press while the server answers.
    c.whileWaiting = [op = &s_.op] { op->whileWaiting(); };
    return c;
}

SendOutcome TdmMailSend::SMTPConnect() {
    s_.progress.showprogress(true, 0, 2, "Connecting to your SMTP Server...");
    WriteSendLog("Connecting to SMTP Server: " + s_.settings.SMTPHost);
    SendOutcome out;
    // An empty host fails without creating a client, so out.sent stays false.
    if (s_.settings.SMTPHost.empty()) {
        out.error = "No SMTP server is set (SMTPHost)";
        WriteSendLog("SMTP Connection Error: " + out.error);
    } else {
        smtp_ = std::make_unique<SmtpClient>(smtpConfig());
        SmtpOutcome o = smtp_->connect();
        out.sent = o.ok;
        // Connected: the window of the connection goes, so that the sending opens its own, which
        // offers Cancel.
        if (o.ok)
            s_.progress.hideprogress();
        // The client is dropped on failure. The log keeps the server's error, while the caller
        // gets the generic text whenever the failure is a connection error.
        if (!o.ok) {
            smtp_.reset();
            WriteSendLog("SMTP Connection Error: " + o.error);
            out.connectionError = o.connectionError;
            out.error = o.connectionError ? "Error connecting to the Internet" : o.error;
        }
    }
    // Set on success too, which clears it with the empty error.
    lastError_ = out.error;
    return out;
}

void TdmMailSend::SMTPDisconnect() {
    WriteSendLog("Disconnecting from SMTP Server");
    if (smtp_)
        smtp_->disconnect();
    smtp_.reset();
    s_.progress.hideprogress();
}

// Per-recipient refusals are kept, and an empty reply becomes the connection text. When the whole
// message is refused, the reply is given to the accepted recipients, or to the whole envelope when
// the server had neither accepted nor refused any (for example, at MAIL FROM).
SendOutcome TdmMailSend::fromSmtp(const SmtpOutcome &o, const std::vector<std::string> &envelope) const {
    SendOutcome out;
    out.sent = o.ok;
    out.connectionError = o.connectionError;
    for (const auto &r : o.refused)
        out.refused.push_back({r.address, r.reply.empty() ? "Error connecting to the Internet" : r.reply});
    if (o.ok)
        return out;
    // Refused as a whole (MAIL FROM, DATA, the message): every recipient it had taken shares the reply.
    out.reply = o.reply;
    if (!o.reply.empty())
        for (const auto &a : o.accepted.empty() && o.refused.empty() ? envelope : o.accepted)
            out.refused.push_back({a, o.reply});
    // Precedence: connection or socket errors first, then the server's reply, then the refusal
    // list, then the raw error. For example, a reply "550 no" without a connection error gives
    // "550 no".
    if (o.connectionError || o.error.find("Socket Error") != std::string::npos)
        out.error = "Error connecting to the Internet";
    else if (!o.reply.empty())
        out.error = o.reply;
    else if (!out.refused.empty())
        out.error = refusedText(out.refused);
    else
        out.error = o.error;
    return out;
}

SendOutcome TdmMailSend::SMTPSend(const OutgoingMessage &m, bool ShowErrors, bool ConnectEach) {
    WriteSendLog("");
    WriteSendLog("Sending Message with SMTP");
    // Without attachments nothing but an address can keep the message from being made, and the
    // addresses are checked with the envelope: the message is then composed while the server answers
    // the envelope's commands. With attachments (files that may be unreadable) it is made first.
    const bool composeWhileSending = m.attachments.empty();
    ComposedMessage c;
    Envelope envelope;
    try {
        logRecipients(m);
        // Checked before composing, so a missing sender is reported like any other message that
        // cannot be built, before any connection is made.
        if (m.fromAddress.empty())
            throw ComposeError("No sender address is set (SMTPEmail)");
        if (composeWhileSending) {
            envelope = envelopeOf(m);
        } else {
            c = composeMessage(m);
            envelope = {c.envelopeFrom, c.recipients};
        }
    } catch (const std::exception &e) {
        return notComposed(e.what(), ShowErrors, true,
                           std::string("SMTP Sending Error: ") + e.what() + "\r\n\r\n");
    }

    // Without ConnectEach the caller owns the connection; when no client exists, one is created
    // from the current settings.
    SendOutcome out = ConnectEach ? SMTPConnect() : SendOutcome::taken();
    if (out.sent) {
        if (!smtp_)
            smtp_ = std::make_unique<SmtpClient>(smtpConfig());
        std::string composeError;
        // The callback composes the message once the server has taken the envelope. It returns
        // c.bytes, which lives in this function, or nullptr after storing the error, which then
        // shows as o.notComposed.
        SmtpOutcome o = composeWhileSending ? smtp_->send(envelope.from, envelope.recipients,
                                                          [&]() -> const std::string * {
                                                              try {
                                                                  c = composeMessage(m);
                                                                  return &c.bytes;
                                                              } catch (const std::exception &e) {
                                                                  composeError = e.what();
                                                                  return nullptr;
                                                              }
                                                          })
                                            : smtp_->send(envelope.from, envelope.recipients, c.bytes);
        if (o.notComposed) {
            // The connection is closed only when this call opened it.
            if (ConnectEach)
                SMTPDisconnect();
            return notComposed(composeError, ShowErrors, true,
                               "SMTP Sending Error: " + composeError + "\r\n\r\n");
        }
        out = fromSmtp(o, envelope.recipients);
    }
    // Refusals are logged whether or not the send as a whole failed.
    for (const auto &r : out.refused)
        WriteSendLog("Recipient refused by the server: " + r.address + ": " + r.reply);
    if (!out.sent) {
        // The progress window goes before the error dialog appears.
        s_.progress.hideprogress();
        out = sendFailed("SMTP", "SEND FAILURE: ", std::move(out), ShowErrors);
    }
    if (ConnectEach)
        SMTPDisconnect();
    // A partial success keeps sent true and is still logged "SEND OK", but the refused recipients
    // become lastError_ and are shown.
    if (out.sent) {
        if (!out.refused.empty()) {
            out.error = refusedText(out.refused);
            lastError_ = out.error;
            if (ShowErrors)
                ShowSendError("Sending of message with SMTP failed with the error: \r\n\r\n" + out.error);
        }
        WriteSendLog("SEND OK");
    }
    return out;
}

// Always fails with the registration error, whatever the message.
SendOutcome TdmMailSend::ServerSend() {
    s_.op.inform("Error registering SMTP Server!");
    lastError_ = "Error registering SMTP Server!";
    return SendOutcome::failed(lastError_);
}

// Applies only to MethodServer with more than one recipient per e-mail. Yes makes the setting
// permanent through MessageRecipientCount, and either answer sets RecipientsPerEmail to 1 for this
// run.
void RelayQuestion(core::Settings &settings, core::Operator &op, int &RecipientsPerEmail) {
    if (settings.EmailMethod != MethodServer || RecipientsPerEmail == 1)
        return;
    if (op.messageBox(
            core::BoxKind::Information, core::Buttons::YesNo,
            "Using the ORV SMTP Server requires the server to send out messages individually (i.e. "
            "one e-mail per recipient).  Do you want to permanently change your send option to single "
            "recipients?") == core::Answer::Yes)
        settings.MessageRecipientCount = 1;
    RecipientsPerEmail = 1;
}

} // namespace orv::outgoing
