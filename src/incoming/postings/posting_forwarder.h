// Member postings: which messages of the posting folder are postings, which group a posting goes to,
// whether its sender may post, and the forwarding itself, one message per recipient or in batches of
// hidden recipients, through the transport of AltSendMethod.
#pragma once

#include "incoming/classify/classifier.h"
#include "incoming/outbox/outbox.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
class Operator;
} // namespace orv::core
namespace orv::listdb {
class EntryOperations;
}
namespace orv::outgoing {
class TdmMailSend;
}

namespace orv::incoming {

class RecipientCache;

struct PostingServices {
    core::Settings &settings;
    core::Logs &logs;
    core::Operator &op;
    listdb::EntryOperations &ops;
    RecipientCache &cache;
    // Asked for the mail-send module only when something is sent.
    std::function<outgoing::TdmMailSend &()> mailSend;
    // Where the recipients who have a posting and its failed tries are kept; null: a retry sends to
    // every recipient again.
    Outbox *outbox = nullptr;
};

class PostingForwarder {
public:
    explicit PostingForwarder(PostingServices services) : s_(std::move(services)) {}

    // Whether the message is a posting: every message with ForwardAll (not in the default-inbox
    // mode), otherwise one whose subject holds "[" and a "]" after its first character.
    bool IsUserEmail(const CurrentMessage &m) const;

    // The target group of a posting by ForwardToWhom; false when there is none (empty group except
    // for All, or an error).
    bool GetRecipientGroup(const CurrentMessage &m, std::string &group);

    // Forwards the posting with its saved attachments (lbxAttach); true when every batch was sent.
    // With the posting's key (the scan journal's) and an outbox, each e-mail's recipients are recorded
    // once it went, so a retry sends only to the others; after ForwardTries failed forwardings the
    // posting is left (an Errors.txt line) and not tried again.
    bool forwardmailmessage(const CurrentMessage &m, const std::vector<std::string> &lbxAttach,
                            const std::string &key = {});

    // Sends one message of the current forwarding from the recipient index start; the next start
    // index, or -1 on failure.
    int Doforwardmailmessage(int start);

    // The address a posting counts as sent by: edtsender, or with TrustedAuthServId set the From
    // address only when that server's Authentication-Results vouch for it (else empty).
    std::string postingSender(const CurrentMessage &m) const;

    void setOutbox(Outbox *outbox) { s_.outbox = outbox; }

    // Set when the operator chose to disable forwarding after an error: the pass stops forwarding.
    bool forwardingDisabled() const { return disabled_; }

    // Whether DefaultToAddress is one of the list's own addresses (the sender address of its mail,
    // its request addresses, the IMAP login): a posting forwarded there comes back to the posting
    // folder and would be forwarded again and again.
    bool defaultToLoops() const;

private:
    PostingServices s_;
    const CurrentMessage *m_ = nullptr;
    const std::vector<std::string> *attach_ = nullptr;
    std::vector<std::string> targets_; // the recipients of the current forwarding
    // Sends the forwarding's e-mails to targets_, recording each one's recipients; false at the first
    // failure.
    bool sendAll(const std::string &key);
    bool disabled_ = false;
    bool skipDefaultTo_ = false; // this forwarding leaves DefaultToAddress out (it would loop)
};

} // namespace orv::incoming
