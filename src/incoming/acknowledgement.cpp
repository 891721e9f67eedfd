// SendAcknowledgement as the entry operations call it.
#include "incoming/acknowledgement.h"

#include "core/address.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/sql.h"
#include "outgoing/mail/mail_send.h"

namespace orv::incoming {

// The mail-send function is only stored here; it is first called in deliver.
Acknowledgements::Acknowledgements(core::Settings &settings, core::Logs &logs,
                                   std::function<outgoing::TdmMailSend &()> mailSend)
    : settings_(settings), logs_(logs), mailSend_(std::move(mailSend)) {}

std::string AcknowledgementBody(const std::vector<std::string> &templateLines, const std::string &result) {
    std::string body;
    for (size_t i = 0; i < templateLines.size(); ++i)
        body += (i ? "\n" : "") + templateLines[i];
    return core::ReplaceText(body, "%RESULT%", result);
}

bool IsMailSystemAddress(const std::string &address) {
    // Without an '@', rfind returns npos and the whole address is checked.
    std::string local = address.substr(0, address.rfind('@'));
    std::string folded;
    // Dropping '-', '_' and '.' and folding case turns "MAILER-DAEMON" into "mailerdaemon" and
    // "no-reply" into "noreply". Postmaster must match exactly, while the no-reply forms are only
    // prefixes.
    for (char c : local) {
        if (c == '-' || c == '_' || c == '.')
            continue;
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded == "mailerdaemon" || folded == "postmaster" || folded.rfind("noreply", 0) == 0 ||
           folded.rfind("donotreply", 0) == 0;
}

void Acknowledgements::SendAcknowledgement(const std::string &address, const std::string &result,
                                           bool subscribe) {
    // Each direction has its own switch; when it is off, nothing is built or logged.
    if (subscribe ? !settings_.SubAcknowledgement : !settings_.UnsubAcknowledgement)
        return;
    // An address that fails the check is skipped without a log line.
    if (!core::validemailaddress(address, false, {}).valid)
        return;
    if (IsMailSystemAddress(address)) {
        logs_.debug("SendAcknowledgement", "not sent to the mail-system address " + address);
        return;
    }
    try {
        OutboxMail mail = mailFor(address, result, subscribe);
        if (outbox_) {
            outbox_->add(mail); // an error here fails the request, so it is never done unacknowledged
            return;
        }
        // Without an outbox the mail goes out now, and the log gets the sent or failed line from
        // mailFor.
        logs_.AddToLog(deliver(mail) ? mail.sentLine : mail.failedLine);
    } catch (const listdb::SqlError &) {
        throw; // the request and its acknowledgement stand or fall together
    } catch (const std::exception &e) {
        logs_.debug("SendAcknowledgement", std::string("absorbed: ") + e.what());
    }
}

OutboxMail Acknowledgements::mailFor(const std::string &address, const std::string &result,
                                     bool subscribe) const {
    OutboxMail m;
    m.kind = OutboxKind::Acknowledgement;
    m.to = address;
    // The subject and template follow the direction, and both directions send with AltSendMethod.
    m.subject = subscribe ? settings_.AckSubject : settings_.UnAckSubject;
    m.body = AcknowledgementBody(subscribe ? settings_.SubAck : settings_.UnSubAck, result);
    m.method = settings_.AltSendMethod;
    m.sentLine = "Successful send of Acknowledgement e-mail to " + address;
    m.failedLine = "Error sending Acknowledgement e-mail to " + address;
    return m;
}

bool Acknowledgements::deliver(const OutboxMail &m) {
    // Errors from the transport are caught here and turned into false, both for a direct send and
    // for the outbox's flush.
    try {
        return mailSend_().SendEmail(false, {m.to}, {}, {}, m.subject, m.body, "", false, {}, false, m.method,
                                     true, outgoing::MailKind::Acknowledgement);
    } catch (const std::exception &e) {
        logs_.debug("SendAcknowledgement", std::string("not sent: ") + e.what());
        return false;
    }
}

} // namespace orv::incoming
