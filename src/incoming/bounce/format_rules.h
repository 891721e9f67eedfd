// Format rules: the failure notices of the common mail systems, each recognised by a marker line and
// read by how that system lists its recipients.
#pragma once

#include "incoming/bounce/bounce_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace orv::incoming::bounce {

// How a system writes its recipients in the section after its marker line.
enum class Form {
    AngleColon,    // "<address>: reason" at the start of a line (Postfix, qmail, Courier, Yahoo)
    LeastIndented, // the section's least indented lines, one recipient each (Exim, Sendmail, Domino, ...)
    AddressLine,   // a line that is an address, or "Name<mailto:address>" (Exchange, Microsoft 365)
    AddressColon,  // "address: reason" (OpenSMTPD)
    SameLine,      // the address is on the marker line itself (or alone on the next line) (Gmail, dma)
    AddressAlone,  // a line that is one address and nothing else, a colon after it allowed (1&1, Notes)
    Labelled,      // "Label: address" lines; in each block the first label of the rule's order wins
    ReturnedTo,    // the single To address of the returned message (notices that name no recipient)
    Transcript,    // "550 <address>... reason" lines of an SMTP transcript (Sendmail)
    MarkerOnly,    // the marker alone decides, for notices that report no failure
};

struct FormatRule {
    std::string_view name;
    BounceKind kind;
    Form form;
    std::vector<std::string> markers;      // a line containing one opens the section (letter case ignored)
    std::vector<std::string> ends = {};    // a line containing one closes it
    bool endsAtBlank = false;              // the first blank line after a recipient closes it
    std::vector<std::string> labels = {};  // Labelled: the labels, the preferred first
    std::vector<std::string> senders = {}; // when given, only notices from these domains
};

// Every rule, failures first, then warnings, then the notices of success.
const std::vector<FormatRule> &formatRules();

// Lines of the notice that belong to the returned message start at these markers.
bool startsReturnedMessage(std::string_view line);

// The first rule that finds a recipient (or, for MarkerOnly, matches) decides; kind None when none does.
// `from` is the notice's sender address, for the rules of one provider.
BounceFinding readByFormatRules(const std::vector<std::string> &notice, std::string_view from = {});

} // namespace orv::incoming::bounce
