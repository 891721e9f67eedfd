// Requests that name someone else's address are confirmed by that address before they are carried
// out: the request waits in the pending table and its token goes out by e-mail; a reply holding
// "confirm" and the token carries it out once, within the expiry time.
#pragma once

#include "incoming/confirm/pending_requests.h"
#include "incoming/outbox/outbox.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
} // namespace orv::core

namespace orv::incoming {

// One e-mail to send through AltSendMethod.
struct OutgoingNote {
    std::string to, from, replyTo, subject, body;
    int method = -1;
};
inline OutgoingNote noteOf(const OutboxMail &m) {
    return {m.to, m.from, m.replyTo, m.subject, m.body, m.method};
}
// Sends one e-mail; true when the transport took it.
using NoteSender = std::function<bool(const OutgoingNote &)>;

class Confirmations {
public:
    // now: seconds since 1970 (tests set the clock).
    Confirmations(core::Settings &settings, core::Logs &logs, PendingRequests &pending, NoteSender send,
                  std::function<std::int64_t()> now);

    // Whether a request for address, mailed by sender, must wait for confirmation (ConfirmRequests:
    // 0 never, 1 when the address is not the sender's own, 2 always). A web form's address is never
    // taken as its sender's.
    bool needed(const std::string &address, const std::string &sender, bool webForm) const;

    // Stores the request under a fresh token and mails the token to the address it would change.
    // False, with nothing kept, when the e-mail could not be sent (the error is logged). With an
    // outbox the e-mail is written into it in the request's transaction and sent after the commit.
    bool request(PendingRequest request);
    void queueIn(Outbox *outbox) { outbox_ = outbox; }

    // The token that follows the word "confirm" in the first four lines (32 hexadecimal digits, any
    // letter case), in lower case; empty when none.
    static std::string findToken(const std::vector<std::string> &lines);

    enum class Lookup { Found, Unknown, Expired };
    // The pending request of the token, taken out of the table; an unknown or expired token is
    // logged with the sender of the message that held it.
    Lookup take(const std::string &token, const std::string &sender, PendingRequest &out);

    // The request as a sentence: "Add the e-mail address, a@b.c, to our Mailing list." ...
    std::string describe(const PendingRequest &request) const;

private:
    core::Settings &settings_;
    core::Logs &logs_;
    PendingRequests &pending_;
    NoteSender send_;
    std::function<std::int64_t()> now_;
    Outbox *outbox_ = nullptr;
};

} // namespace orv::incoming
