// vCard files (RFC 6350 vCard 4.0, RFC 2426 vCard 3.0, and the 2.1 forms address books still write):
// the cards of a .vcf text with their properties, the contact fields the program reads, and a 4.0
// card written for a contact.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::incoming {

// One content line: "item1.EMAIL;TYPE=work:ann@example.com" -> group "item1", name "EMAIL",
// parameters {"TYPE", "work"} (names upper-cased, values as written, unquoted), the value as written
// (escapes kept; quoted-printable and charsets of 2.1 decoded to UTF-8).
struct VCardProperty {
    std::string group, name;
    std::vector<std::pair<std::string, std::string>> params;
    std::string value;
    // Whether a parameter of that name holds the value among its comma-separated values (letter
    // case ignored).
    bool hasParam(const std::string &name, const std::string &value) const;
};

struct VCard {
    std::vector<VCardProperty> properties;
    // The first property of that name; nullptr when none.
    const VCardProperty *find(const std::string &name) const;
};

// Every card between BEGIN:VCARD and END:VCARD (nested cards, as a 2.1 AGENT, stay inside their
// parent's value and are not returned on their own). Folded lines are unfolded; lines outside a card
// and lines without a colon are ignored. Never throws.
std::vector<VCard> parseVCards(std::string_view text);

// A text value with its escapes resolved ("\n", "\,", "\;", "\\").
std::string vcardText(std::string_view value);
// A structured value (N, ADR) split at unescaped ";" and each component unescaped.
std::vector<std::string> vcardComponents(std::string_view value);

// What the program reads of a card.
struct Contact {
    std::string fullName;            // FN
    std::string givenName, surname;  // N
    std::vector<std::string> emails; // the preferred one first, then in card order
    bool group = false;              // KIND:group (a 4.0 list) or X-ADDRESSBOOKSERVER-KIND:group
};
Contact contactOf(const VCard &card);

// A vCard 4.0 of the contact (CRLF line ends, lines folded at 75 octets, values escaped).
std::string formatVCard(const Contact &contact);

} // namespace orv::incoming
