// Text routines of the bounce readers: case-blind search, indentation and address finding.
#include "incoming/bounce/bounce_text.h"

#include "core/address.h"
#include "incoming/reader/message_reader.h"

#include <algorithm>
#include <gmime/gmime.h>

namespace orv::incoming::bounce {

namespace {
// Folds only the ASCII capitals; every other byte, UTF-8 included, passes through unchanged, so
// the case-blind routines below compare non-ASCII text exactly.
char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters the address check accepts, which is also what ends an address in running text.
bool addressChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '%' || c == '\'' || c == '+' || c == '-' || c == '.' || c == '_';
}
// The domain scan stops at anything else, so "example.org>" ends before the bracket.
bool domainChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The candidate around the "@" at `at`, stripped of the punctuation that surrounds addresses in prose.
std::string candidateAt(std::string_view line, size_t at, size_t &end, size_t *start = nullptr) {
    size_t begin = at;
    while (begin > 0 && addressChar(line[begin - 1]))
        --begin;
    end = at + 1;
    while (end < line.size() && domainChar(line[end]))
        ++end;
    std::string_view local = line.substr(begin, at - begin);
    std::string_view domain = line.substr(at + 1, end - at - 1);
    while (!local.empty() && (local.front() == '\'' || local.front() == '.'))
        local.remove_prefix(1);
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '-'))
        domain.remove_suffix(1);
    if (local.empty() || domain.empty())
        return {};
    // `local` is a view into `line`, so the pointer difference is the position of the kept local
    // part after leading quotes and dots are stripped.
    if (start)
        *start = static_cast<size_t>(local.data() - line.data());
    return std::string(local) + '@' + std::string(domain);
}

bool plainDomain(std::string_view domain) {
    // Validity is judged by core::CheckAddress on a dummy address with the local part "x", so
    // domain rules live in one place.
    return !domain.empty() && core::CheckAddress("x@" + std::string(domain)).valid;
}

// The domain after the "@" at `at`, its trailing dots and hyphens left out; empty when it is no
// plain domain. end is set past the domain's characters.
std::string_view domainAfter(std::string_view line, size_t at, size_t &end) {
    end = at + 1;
    while (end < line.size() && domainChar(line[end]))
        ++end;
    std::string_view domain = line.substr(at + 1, end - at - 1);
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '-'))
        domain.remove_suffix(1);
    return plainDomain(domain) ? domain : std::string_view();
}

// A quoted local part ("a..b"@example.org, RFC 5321) kept as it was written, quotes included.
std::string quotedAt(std::string_view line, size_t at, size_t &end, size_t *start) {
    // Needs a closing quote right before the "@" and room for at least one character between the
    // quotes.
    if (at < 3 || line[at - 1] != '"')
        return {};
    size_t open = at - 2;
    // Walks back from before the closing quote to an unescaped opening quote. It rejects control
    // or non-ASCII bytes, reaching the line's start without one, or more than 66 characters (64
    // inside plus two quotes).
    while (true) {
        if (line[open] == '"' && (open == 0 || line[open - 1] != '\\'))
            break;
        const unsigned char c = static_cast<unsigned char>(line[open]);
        if (c < 0x20 || c > 0x7e || open == 0 || at - open > 66)
            return {};
        --open;
    }
    // at - open - 1 is the length from the opening quote up to the closing one, so `""@host`
    // (value 1) is refused.
    if (at - open - 1 < 2 || at - open > 66)
        return {};
    const std::string_view domain = domainAfter(line, at, end);
    if (domain.empty())
        return {};
    if (start)
        *start = open;
    return std::string(line.substr(open, at - open)) + '@' + std::string(domain);
}

// A local part written as an RFC 2047 encoded word (=?utf-8?Q?j=C3=B6rg?=@example.org): the
// address it stands for, decoded.
std::string encodedAt(std::string_view line, size_t at, size_t &end, size_t *start) {
    // The word must end in "?=" directly before the "@".
    if (at < 8 || line[at - 1] != '=' || line[at - 2] != '?')
        return {};
    const size_t window = at > 200 ? at - 200 : 0; // an encoded word is short: look no further back
    // The search for the opening "=?" stops short of the closing "?=" and looks back at most 200
    // characters, which bounds the work on long lines.
    size_t open = line.substr(window, at - window).rfind("=?", at - 3 - window);
    if (open == std::string_view::npos)
        return {};
    open += window;
    std::string word(line.substr(open, at - open));
    // An encoded word has exactly four "?" (around charset and encoding) and no blanks; anything
    // else is not one word.
    if (std::count(word.begin(), word.end(), '?') != 4 || word.find(' ') != std::string::npos)
        return {};
    initMime(); // text is read here before any message may have been parsed
    char *decoded = g_mime_utils_header_decode_text(nullptr, word.c_str());
    std::string local = decoded ? decoded : "";
    g_free(decoded);
    // A result equal to the input means GMime left it undecoded. Over 64 bytes exceeds a local
    // part's length.
    if (local.empty() || local == word || local.size() > 64)
        return {};
    // ASCII bytes must be address characters; bytes of 0x80 and above (UTF-8 letters) are kept.
    for (unsigned char c : local)
        if (c < 0x80 && !addressChar(static_cast<char>(c)))
            return {};
    const std::string_view domain = domainAfter(line, at, end);
    if (domain.empty())
        return {};
    if (start)
        *start = open;
    return local + '@' + std::string(domain);
}

// The well-formed address around the "@" at `at`, or empty; `end` is where the search goes on.
std::string addressAt(std::string_view line, size_t at, size_t &end, size_t *start = nullptr) {
    // Quoted, then encoded, then plain: the special forms are tried first because the plain scan
    // would cut them at the quote or "?".
    std::string special = quotedAt(line, at, end, start);
    if (special.empty())
        special = encodedAt(line, at, end, start);
    if (!special.empty())
        return special;
    // Reset because a failed quotedAt or encodedAt may already have moved `end` through
    // domainAfter.
    end = at + 1;
    std::string candidate = candidateAt(line, at, end, start);
    if (!candidate.empty() && candidate.size() < 255 && core::CheckAddress(candidate).valid)
        return candidate;
    return {};
}
} // namespace

bool containsNoCase(std::string_view text, std::string_view needle) {
    if (needle.empty())
        return true;
    if (needle.size() > text.size())
        return false;
    const char first = lowerChar(needle[0]);
    // The bound keeps i + j inside `text` for every comparison.
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (lowerChar(text[i]) != first)
            continue;
        size_t j = 1;
        while (j < needle.size() && lowerChar(text[i + j]) == lowerChar(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i]))
            return false;
    return true;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = lowerChar(c);
    return out;
}

// Only ASCII white space is cut; the view shares `text`'s storage.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// For example, "\t  x" gives 10 (the tab reaches 8, then two spaces), and "  \tx" gives 8.
size_t indentation(std::string_view line) {
    size_t column = 0;
    for (char c : line) {
        if (c == ' ')
            ++column;
        else if (c == '\t')
            column = (column / 8 + 1) * 8;
        else
            break;
    }
    return column;
}

std::vector<std::string> addressesIn(std::string_view line) {
    std::vector<std::string> found;
    size_t from = 0;
    while (true) {
        size_t at = line.find('@', from);
        if (at == std::string_view::npos)
            break;
        size_t end = at + 1;
        std::string address = addressAt(line, at, end);
        if (!address.empty())
            found.push_back(std::move(address));
        // Taking the larger value guarantees progress past this "@" even when no address was found
        // and `end` did not move.
        from = std::max(end, at + 1);
    }
    return found;
}

// "Glued" means the character just before the kept local part is "=". In
// "list-bounces+member=example.com@host" the backward scan stops at "=", which is no address
// character, so "example.com@host" goes to `glued`.
void addressesByForm(std::string_view line, std::vector<std::string> &standalone,
                     std::vector<std::string> &glued) {
    size_t from = 0;
    while (true) {
        size_t at = line.find('@', from);
        if (at == std::string_view::npos)
            break;
        size_t end = at + 1, start = 0;
        std::string address = addressAt(line, at, end, &start);
        if (!address.empty())
            (start > 0 && line[start - 1] == '=' ? glued : standalone).push_back(std::move(address));
        from = std::max(end, at + 1);
    }
}

std::string firstAddressIn(std::string_view line) {
    size_t from = 0;
    while (true) {
        size_t at = line.find('@', from);
        if (at == std::string_view::npos)
            return {};
        size_t end = at + 1;
        std::string address = addressAt(line, at, end);
        if (!address.empty())
            return address;
        from = std::max(end, at + 1);
    }
}

std::string bareAddress(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = trimmed(text.substr(1, text.size() - 2));
    if (text.empty() || text.size() >= 255)
        return {};
    // A quoted or encoded local part goes through addressAt at the last "@". It counts only when
    // the match covers the whole text, from position 0 to the end.
    if (text.front() == '"' || text.rfind("=?", 0) == 0) {
        size_t at = text.rfind('@'), end = 0, start = 0;
        if (at == std::string_view::npos)
            return {};
        std::string address = addressAt(text, at, end, &start);
        return start == 0 && end == text.size() ? address : std::string();
    }
    std::string address(text);
    return core::CheckAddress(address).valid ? address : std::string();
}

std::string firstUtf8Address(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Separators are skipped first, so a token starts after any "<", ";", ",", ">" or blank. A
        // "<" inside a token does not end it.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '<' || text[i] == ';' ||
                                   text[i] == ',' || text[i] == '>'))
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '>' &&
               text[end] != ';' && text[end] != ',')
            ++end;
        std::string_view token = text.substr(i, end - i);
        size_t at = token.rfind('@');
        // The local part is 1 to 64 bytes, and the domain must be a plain ASCII domain.
        if (at != std::string_view::npos && at > 0 && at <= 64 && plainDomain(token.substr(at + 1))) {
            // Neither the first character nor the last before the "@" may be a dot. Bytes of 0x80
            // and above pass as UTF-8 letters.
            bool good = token.front() != '.' && token[at - 1] != '.';
            for (size_t k = 0; k < at && good; ++k)
                good = static_cast<unsigned char>(token[k]) >= 0x80 || addressChar(token[k]);
            if (good)
                return std::string(token);
        }
        i = end;
    }
    return {};
}

bool AddressSet::add(const std::string &address) {
    if (!keys_.insert(lowerAscii(address)).second)
        return false;
    list_.push_back(address);
    return true;
}

bool AddressSet::contains(const std::string &address) const {
    return keys_.count(lowerAscii(address)) > 0;
}

} // namespace orv::incoming::bounce
