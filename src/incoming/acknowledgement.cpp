// SendAcknowledgement as the entry operations call it.
#include "incoming/acknowledgement.h"

#include "core/address.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/text.h"
#include "outgoing/mail/mail_send.h"

namespace orv::incoming {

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
    std::string local = address.substr(0, address.rfind('@'));
    std::string folded;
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
    if (subscribe ? !settings_.SubAcknowledgement : !settings_.UnsubAcknowledgement)
        return;
    if (!core::validemailaddress(address, false, {}).valid)
        return;
    if (IsMailSystemAddress(address)) {
        logs_.debug("SendAcknowledgement", "not sent to the mail-system address " + address);
        return;
    }
    if (holding_) {
        held_.push_back({address, result, subscribe});
        return;
    }
    send(address, result, subscribe);
}

void Acknowledgements::sendHeld() {
    std::vector<Held> due;
    due.swap(held_);
    for (const Held &h : due)
        send(h.address, h.result, h.subscribe);
}

void Acknowledgements::send(const std::string &address, const std::string &result, bool subscribe) {
    try {
        const std::string &subject = subscribe ? settings_.AckSubject : settings_.UnAckSubject;
        std::string body = AcknowledgementBody(subscribe ? settings_.SubAck : settings_.UnSubAck, result);
        bool sent = mailSend_().SendEmail(false, {address}, {}, {}, subject, body, "", false, {}, false,
                                          settings_.AltSendMethod, true, outgoing::MailKind::Acknowledgement);
        logs_.AddToLog(sent ? "Successful send of Acknowledgement e-mail to " + address
                            : "Error sending Acknowledgement e-mail to " + address);
    } catch (const std::exception &e) {
        logs_.debug("SendAcknowledgement", std::string("absorbed: ") + e.what());
    }
}

} // namespace orv::incoming
