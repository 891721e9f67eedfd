// Acknowledgement e-mails: the short confirmation an address receives when a request added or
// removed it, built from the subscribe or unsubscribe template and sent with AltSendMethod.
#pragma once

#include "incoming/outbox/outbox.h"
#include "listdb/entry_operations.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
} // namespace orv::core

namespace orv::outgoing {
class TdmMailSend;
}

namespace orv::incoming {

class Acknowledgements {
public:
    // mailSend is asked for the mail-send module only when an acknowledgement is due.
    Acknowledgements(core::Settings &settings, core::Logs &logs,
                     std::function<outgoing::TdmMailSend &()> mailSend);

    // The flags, the plain address check, the template with %RESULT% replaced, SendEmail, the log
    // line. Failures are absorbed: the calling entry operation goes on.
    void SendAcknowledgement(const std::string &address, const std::string &result, bool subscribe);

    // The seam the entry operations call.
    listdb::AcknowledgementSender sender() {
        return [this](const std::string &a, const std::string &r, bool s) { SendAcknowledgement(a, r, s); };
    }

    // While an outbox is set (a scan or a classification), an acknowledgement is written into it, in
    // the transaction of the request that asked for it, and sent after the commit by the outbox's
    // flush (deliver); null: sent at once.
    void queueIn(Outbox *outbox) { outbox_ = outbox; }
    // Sends one acknowledgement the outbox kept; true when the transport took it.
    bool deliver(const OutboxMail &mail);

private:
    OutboxMail mailFor(const std::string &address, const std::string &result, bool subscribe) const;
    core::Settings &settings_;
    core::Logs &logs_;
    std::function<outgoing::TdmMailSend &()> mailSend_;
    Outbox *outbox_ = nullptr;
};

// The body of an acknowledgement: the template's lines joined by line breaks, every "%RESULT%" (exact
// letter case) replaced by the result once, the inserted text not searched again.
std::string AcknowledgementBody(const std::vector<std::string> &templateLines, const std::string &result);

// Whether the address belongs to a mail system rather than a person (MAILER-DAEMON, postmaster, a
// no-reply form): it is never acknowledged, so no automatic answer feeds another.
bool IsMailSystemAddress(const std::string &address);

} // namespace orv::incoming
