// Acknowledgement e-mails: the short confirmation an address receives when a request added or
// removed it, built from the subscribe or unsubscribe template and sent with AltSendMethod.
#pragma once

#include "listdb/entry_operations.h"

#include <functional>
#include <string>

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

private:
    core::Settings &settings_;
    core::Logs &logs_;
    std::function<outgoing::TdmMailSend &()> mailSend_;
};

// The body of an acknowledgement: the template's lines joined by line breaks, every "%RESULT%" (exact
// letter case) replaced by the result once, the inserted text not searched again.
std::string AcknowledgementBody(const std::vector<std::string> &templateLines, const std::string &result);

// Whether the address belongs to a mail system rather than a person (MAILER-DAEMON, postmaster, a
// no-reply form): it is never acknowledged, so no automatic answer feeds another.
bool IsMailSystemAddress(const std::string &address);

} // namespace orv::incoming
