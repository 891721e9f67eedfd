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
}

TdmMailSend::TdmMailSend(MailSendServices services) : s_(services) {}

TdmMailSend::~TdmMailSend() = default;

bool TdmMailSend::SendEmail(bool Test, const std::vector<std::string> &To, const std::vector<std::string> &CC,
                            const std::vector<std::string> &BCC, const std::string &Subject,
                            const std::string &Body, const std::string &PlainText, bool IsHTML,
                            const std::vector<std::string> &Attachments, bool ShowErrors, int Method,
                            bool ConnectEach, MailKind Kind) {
    return SendMessage(Test, buildMessage(To, CC, BCC, Subject, Body, PlainText, IsHTML, Attachments, Kind),
                       ShowErrors, Method, ConnectEach);
}

bool TdmMailSend::SendMessage(bool Test, const OutgoingMessage &m, bool ShowErrors, int Method,
                              bool ConnectEach) {
    lastError_.clear();
    lastRefused_.clear();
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
    s_.logs.AddToDebugLog("SENDING: " + Text);
    if (!s_.settings.SendLog)
        return;
    std::string file = s_.settings.SettingsFolder("SendLog.txt", false);
    if (StartNew)
        std::remove(file.c_str());
    core::AppendLine(file, Text);
}

bool TdmMailSend::sendFailed(const char *method, const char *logPrefix, const std::string &error,
                             bool ShowErrors) {
    lastError_ = error;
    WriteSendLog(logPrefix + error);
    if (ShowErrors)
        ShowSendError(std::string("Sending of message with ") + method + " failed with the error: \r\n\r\n" +
                      error);
    return false;
}

bool TdmMailSend::notComposed(const std::string &error, bool ShowErrors, bool asWarning,
                              const std::string &lead) {
    lastError_ = error;
    WriteSendLog("Error: " + error);
    if (ShowErrors)
        s_.op.messageBox(asWarning ? core::BoxKind::Warning : core::BoxKind::Information, core::Buttons::Ok,
                         lead + kChangeMethod);
    return false;
}

void TdmMailSend::ShowSendError(const std::string &Text) {
    if (HideSendErrors)
        return;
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
    return c;
}

bool TdmMailSend::SMTPConnect() {
    s_.progress.showprogress(true, 0, 2, "Connecting to your SMTP Server...");
    WriteSendLog("Connecting to SMTP Server: " + s_.settings.SMTPHost);
    if (s_.settings.SMTPHost.empty()) {
        lastError_ = "No SMTP server is set (SMTPHost)";
    } else {
        smtp_ = std::make_unique<SmtpClient>(smtpConfig());
        SmtpOutcome o = smtp_->connect();
        if (o.ok) {
            lastError_.clear();
            return true;
        }
        smtp_.reset();
        WriteSendLog("SMTP Connection Error: " + o.error);
        lastError_ = o.connectionError ? "Error connecting to the Internet" : o.error;
        return false;
    }
    WriteSendLog("SMTP Connection Error: " + lastError_);
    return false;
}

void TdmMailSend::SMTPDisconnect() {
    WriteSendLog("Disconnecting from SMTP Server");
    if (smtp_)
        smtp_->disconnect();
    smtp_.reset();
    s_.progress.hideprogress();
}

bool TdmMailSend::SMTPSend(const OutgoingMessage &m, bool ShowErrors, bool ConnectEach) {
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

    bool ok = ConnectEach ? SMTPConnect() : true;
    std::string text = lastError_;
    if (ok) {
        if (!smtp_)
            smtp_ = std::make_unique<SmtpClient>(smtpConfig());
        std::string composeError;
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
            if (ConnectEach)
                SMTPDisconnect();
            return notComposed(composeError, ShowErrors, true,
                               "SMTP Sending Error: " + composeError + "\r\n\r\n");
        }
        ok = o.ok;
        lastRefused_ = o.refused;
        // curl's connection failures are what the Indy client called a socket error.
        text = o.connectionError || o.error.find("Socket Error") != std::string::npos
                   ? "Error connecting to the Internet"
                   : o.error;
    }
    if (!ok) {
        s_.progress.hideprogress();
        sendFailed("SMTP", "SEND FAILURE: ", text, ShowErrors);
    }
    if (ConnectEach)
        SMTPDisconnect();
    if (ok) {
        for (const auto &r : lastRefused_)
            WriteSendLog("Recipient refused by the server: " + r);
        if (!lastRefused_.empty() && ShowErrors) {
            std::string list;
            for (const auto &r : lastRefused_)
                list += (list.empty() ? "" : ", ") + r;
            ShowSendError("Sending of message with SMTP failed with the error: \r\n\r\n"
                          "The server refused the recipients: " +
                          list);
        }
        WriteSendLog("SEND OK");
    }
    return ok;
}

bool TdmMailSend::ServerSend() {
    s_.op.inform("Error registering SMTP Server!");
    lastError_ = "Error registering SMTP Server!";
    return false;
}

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
