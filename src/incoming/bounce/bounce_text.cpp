// Text routines of the bounce readers: case-blind search, indentation and address finding.
#include "incoming/bounce/bounce_text.h"

#include "core/address.h"

#include <algorithm>

namespace orv::incoming::bounce {

namespace {
char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters the address check accepts, which is also what ends an address in running text.
bool addressChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '%' || c == '\'' || c == '+' || c == '-' || c == '.' || c == '_';
}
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
    if (start)
        *start = static_cast<size_t>(local.data() - line.data());
    return std::string(local) + '@' + std::string(domain);
}
} // namespace

bool containsNoCase(std::string_view text, std::string_view needle) {
    if (needle.empty())
        return true;
    if (needle.size() > text.size())
        return false;
    const char first = lowerChar(needle[0]);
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
        std::string candidate = candidateAt(line, at, end);
        if (!candidate.empty() && candidate.size() < 255 && core::CheckAddress(candidate).valid)
            found.push_back(std::move(candidate));
        from = std::max(end, at + 1);
    }
    return found;
}

void addressesByForm(std::string_view line, std::vector<std::string> &standalone,
                     std::vector<std::string> &glued) {
    size_t from = 0;
    while (true) {
        size_t at = line.find('@', from);
        if (at == std::string_view::npos)
            break;
        size_t end = at + 1, start = 0;
        std::string candidate = candidateAt(line, at, end, &start);
        if (!candidate.empty() && candidate.size() < 255 && core::CheckAddress(candidate).valid)
            (start > 0 && line[start - 1] == '=' ? glued : standalone).push_back(std::move(candidate));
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
        std::string candidate = candidateAt(line, at, end);
        if (!candidate.empty() && candidate.size() < 255 && core::CheckAddress(candidate).valid)
            return candidate;
        from = std::max(end, at + 1);
    }
}

std::string bareAddress(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = trimmed(text.substr(1, text.size() - 2));
    if (text.empty() || text.size() >= 255)
        return {};
    std::string address(text);
    return core::CheckAddress(address).valid ? address : std::string();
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
