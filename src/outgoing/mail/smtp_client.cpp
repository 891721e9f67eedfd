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

// Without the module nothing can reach a server: every message fails as an unreachable server's does.
SmtpOutcome SmtpClient::missingOutcome() const {
    SmtpOutcome o = SmtpOutcome::failure(missing_);
    o.connectionError = true;
    return o;
}

SmtpOutcome SmtpClient::connect() {
    return engine_ ? engine_->connect() : missingOutcome();
}

SmtpOutcome SmtpClient::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::string &bytes) {
    return engine_ ? engine_->send(envelopeFrom, recipients, bytes) : missingOutcome();
}

SmtpOutcome SmtpClient::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::function<const std::string *()> &compose) {
    return engine_ ? engine_->send(envelopeFrom, recipients, compose) : missingOutcome();
}

void SmtpClient::disconnect() {
    if (engine_)
        engine_->disconnect();
}

} // namespace orv::outgoing
