// The message composer: an outgoing message value turned into exact RFC 5322 bytes with GMime, plus
// the SMTP envelope that goes with it. Every text part and encoded header is UTF-8; nothing taken
// from the list, a message or a setting can add a header line.
#pragma once

#include "outgoing/mail/outgoing_message.h"

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::outgoing {

// A message that cannot be built: an address that does not parse, an unreadable attachment.
struct ComposeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ComposeOptions {
    bool crlf = true;                // CRLF line ends (SMTP); false gives LF (sendmail, Maildir)
    bool keepBcc = false;            // write the Bcc header (for `sendmail -t`, which strips it, and drafts)
    std::optional<std::time_t> date; // the Date header; now when not given
};

struct ComposedMessage {
    std::string bytes;
    std::string envelopeFrom;            // empty for an acknowledgement ("MAIL FROM:<>")
    std::vector<std::string> recipients; // To, CC and BCC addresses, bare, in that order
    std::string messageId;               // without angle brackets
};

ComposedMessage composeMessage(const OutgoingMessage &message, const ComposeOptions &options = {});

// The SMTP envelope composeMessage gives the message, known before the message is made; refused as
// composeMessage refuses it (ComposeError) when an address does not parse or there is no recipient.
struct Envelope {
    std::string from; // empty for an acknowledgement
    std::vector<std::string> recipients;
};
Envelope envelopeOf(const OutgoingMessage &message);

// One mailbox ("addr" or "Name <addr>") as the composer accepts it; nullopt when it does not parse as
// exactly one plain address or holds a line break or control character.
struct Mailbox {
    std::string name, address;
};
std::optional<Mailbox> parseMailbox(const std::string &text);

// GMime's one-time initialisation (safe to call from anywhere, any number of times).
void ensureMimeInitialised();

} // namespace orv::outgoing
