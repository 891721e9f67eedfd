// The SMTP client's engine, made by the mail-network module on first need; without the module every
// message fails with the reason, as a server that cannot be reached does.
#include "outgoing/mail/smtp_client.h"

#include "core/mail_network.h"

namespace orv::outgoing {

SmtpClient::SmtpClient(SmtpConfig config) {
    try {
        auto make = core::mailNetworkFunction<SmtpEngine *(const SmtpConfig &)>("orvMakeSmtpEngine");
        engine_.reset(make(config));
    } catch (const core::MailNetworkMissing &e) {
        missing_ = e.what();
    }
}

SmtpClient::~SmtpClient() = default;

SmtpOutcome SmtpClient::connect() {
    return engine_ ? engine_->connect() : SmtpOutcome{false, missing_, true, {}};
}

SmtpOutcome SmtpClient::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::string &bytes) {
    return engine_ ? engine_->send(envelopeFrom, recipients, bytes) : SmtpOutcome{false, missing_, true, {}};
}

SmtpOutcome SmtpClient::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::function<const std::string *()> &compose) {
    return engine_ ? engine_->send(envelopeFrom, recipients, compose)
                   : SmtpOutcome{false, missing_, true, {}};
}

void SmtpClient::disconnect() {
    if (engine_)
        engine_->disconnect();
}

} // namespace orv::outgoing
