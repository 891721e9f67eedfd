// The IMAP connection's engine, made by the mail-network module on first need.
#include "store/imap_connection.h"

#include "core/logs.h"
#include "core/mail_network.h"

namespace orv::store {

ImapConnection::ImapConnection(const ImapAccount &account) : account_(account) {
    try {
        auto make = core::mailNetworkFunction<ImapEngine *(const ImapAccount &)>("orvMakeImapEngine");
        engine_.reset(make(account_));
    } catch (const core::MailNetworkMissing &e) {
        throw ImapConnectionError(e.what());
    }
}

ImapConnection::~ImapConnection() {
    try {
        if (engine_)
            engine_->disconnect();
    } catch (...) {
        core::debugCaught("ImapConnection"); // a server gone away cannot be told goodbye
    }
}

} // namespace orv::store
