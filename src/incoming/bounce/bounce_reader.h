// Reading delivery reports, mail-system failure notices and abuse complaints: which recipients
// failed (or complained), and which rule found them. Called by the classifier when smart bounce
// reading is on; the classifier applies the outcome (bounces, warning, removal).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace orv::incoming {

enum class BounceKind {
    None,      // not a delivery report of any kind: the classifier goes on with its other tests
    Failed,    // delivery failed for `recipients`
    Delayed,   // a delivery warning: every reported recipient is only delayed
    Complaint, // an abuse complaint (feedback report) by `recipients`
};

struct BounceFinding {
    BounceKind kind = BounceKind::None;
    std::vector<std::string> recipients; // bare addresses, in the order found
    std::string rule;                    // what found them: "DSN", a mail-system format name, "fallback", ...
};

struct BounceInput {
    GMimeMessage *message = nullptr;    // the parsed message; null when it could not be parsed
    std::vector<std::string> lines;     // prepared subject as line 0, then the body lines
    std::string sender;                 // the sender address as found by the scan
    bool phraseApplies = false;         // the plain rule's test: FailedMail on and a failure phrase applies
    std::optional<bool> fromMailSystem; // isFromMailSystem of message and sender, when the caller knows it
    std::vector<std::string> collected; // the plain rule's collection over every line, duplicates kept
};

struct BounceContext {
    std::vector<std::string>
        ownAddresses; // the list's own: AddAddress, RemoveAddress, SMTPEmail, store account
    // Whether the address is an entry of the list (an address the list sends to); the last resort
    // keeps only such addresses and the returned message's recipients. Empty: no entry is known.
    std::function<bool(const std::string &)> isListEntry;
};

// Decides what the message reports. When no report or format names a recipient, the last resort
// (fallback.h) takes the addresses named in a failure context; a message the failure phrases
// recognise (phraseApplies) is a bounce even when that finds nobody (rule "phrase").
// The lines and the collection of a parsed message are read only when phraseApplies is set or the
// message comes from a mail system (isFromMailSystem): a caller may leave them empty otherwise.
BounceFinding readBounce(const BounceInput &input, const BounceContext &context);

} // namespace orv::incoming
