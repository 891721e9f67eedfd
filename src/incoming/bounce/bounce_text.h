// Small text routines shared by the bounce readers: letter-case-blind searching, indentation, and
// the addresses written in a line of a notice.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orv::incoming::bounce {

// ASCII letters folded; `needle` is searched anywhere in `text`.
bool containsNoCase(std::string_view text, std::string_view needle);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view text);
std::string_view trimmed(std::string_view text);

// Columns of leading white space, a tab counting to the next multiple of eight.
size_t indentation(std::string_view line);

// Every well-formed address in the line, in order, as written (without brackets or "mailto:"). A
// quoted local part keeps its quotes ("a..b"@example.org); a local part written as an RFC 2047
// encoded word is decoded.
std::vector<std::string> addressesIn(std::string_view line);
// The same, split into addresses standing on their own and the tails of longer tokens glued on by
// "=" (a VERP return address "list-bounces+member=example.com@host" is no address "example.com@host").
void addressesByForm(std::string_view line, std::vector<std::string> &standalone,
                     std::vector<std::string> &glued);
// The first one, or empty.
std::string firstAddressIn(std::string_view line);
// The first address of the text whose local part may hold UTF-8 letters (RFC 6531), or empty.
std::string firstUtf8Address(std::string_view text);
// The text is one well-formed address and nothing else (surrounding blanks and angle brackets
// allowed): that address, else empty.
std::string bareAddress(std::string_view text);
inline bool isBareAddress(std::string_view text) {
    return !bareAddress(text).empty();
}

// Adds addresses to a list, skipping those already in it (letter case ignored).
class AddressSet {
public:
    bool add(const std::string &address);
    bool contains(const std::string &address) const;
    const std::vector<std::string> &list() const { return list_; }
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::vector<std::string> list_;
    std::unordered_set<std::string> keys_; // lower-case copies
};

} // namespace orv::incoming::bounce
