// Word and list splitting and address extraction over plain text lines.
#include "incoming/classify/word_lists.h"

#include "core/address.h"
#include "core/text.h"

#include <cstring>
#include <string_view>

namespace orv::incoming {

namespace {
// Splits command text into words or list items and pulls e-mail addresses out of free text.
// LyrStrToStringlist walks the text separator by separator, trims blank bytes and optional quotes
// off each piece as a view, and copies only the pieces it keeps. extractemailaddresses scans each
// line from one "@" to the next, widening around it up to delimiters, and keeps candidates that
// pass core::validemailaddress. The anonymous helpers define what counts as blank, a delimiter or
// a skipped word.
bool hasAtBeyondFirst(const std::string &s) {
    return s.find('@', 1) != std::string::npos;
}

bool isSkipWord(std::string_view part) {
    for (std::string_view word : {"ME", "RE:", "FROM", "TO"})
        if (core::sameText(part, word))
            return true;
    return false;
}

// Every control byte and the space, bytes 0 to 32, count as blank.
bool isBlankByte(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Delimiters of an address candidate; byte 180 is the acute accent of the single-byte charsets.
bool isDelimiter(unsigned char c) {
    static const char kDelimiters[] = " !\"#%&'()*,/:;<=>?[\\]^`{|}";
    // The c != 0 test keeps NUL out, since std::strchr would otherwise find the string's own
    // terminator.
    return c == 1 || c == 180 || (c != 0 && std::strchr(kDelimiters, c) != nullptr);
}
} // namespace

std::vector<std::string> LyrStrToStringlist(const std::string &text, const std::string &separator,
                                            bool skipWords, bool stripQuotes, bool joinWords) {
    std::vector<std::string> items;
    if (text.empty() || text == separator || separator.empty())
        return items;
    std::string rest = text;
    // Ending the text with one separator terminates the last piece like the others, so find always
    // succeeds inside the loop.
    if (rest.size() < separator.size() ||
        rest.compare(rest.size() - separator.size(), separator.size(), separator) != 0)
        rest += separator;
    size_t from = 0;
    while (true) {
        size_t at = rest.find(separator, from);
        // The piece trimmed and unquoted in place; copied once, when kept.
        std::string_view part = std::string_view(rest).substr(from, at - from);
        while (!part.empty() && isBlankByte(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && isBlankByte(part.back()))
            part.remove_suffix(1);
        if (stripQuotes) {
            if (!part.empty() && part.front() == '"')
                part.remove_prefix(1);
            if (!part.empty() && part.back() == '"')
                part.remove_suffix(1);
        }
        if (!part.empty() && !(skipWords && isSkipWord(part))) {
            if (joinWords && separator == " " && items.size() >= 2 &&
                part.find('@', 1) == std::string::npos && !hasAtBeyondFirst(items.back())) {
                items.back() += ' ';
                items.back() += part;
            } else {
                items.emplace_back(part);
            }
        }
        size_t next = at + separator.size();
        if (next >= rest.size() || rest.compare(next, std::string::npos, separator) == 0)
            break;
        from = next;
    }
    return items;
}

void extractemailaddresses(const std::vector<std::string> &lines, std::vector<std::string> &list,
                           const std::vector<std::string> &exceptions) {
    for (const std::string &line : lines) {
        size_t from = 0; // the rest of the line starts here
        while (true) {
            size_t p = line.find('@', from);
            // A line starting with "@" yields nothing, since p equals from only there: every later
            // from sits on a delimiter or "_".
            if (p == std::string::npos || p == from)
                break;
            size_t start = p;
            while (start > from) {
                unsigned char c = static_cast<unsigned char>(line[start - 1]);
                // Backwards the candidate also stops at a tab; forwards it also stops at "_", and
                // a leading run of three or more underscores is cut afterwards.
                if (isDelimiter(c) || c == '\t')
                    break;
                --start;
            }
            size_t end = p + 1;
            while (end < line.size()) {
                unsigned char c = static_cast<unsigned char>(line[end]);
                if (isDelimiter(c) || c == '_')
                    break;
                ++end;
            }
            std::string candidate = line.substr(start, end - start);
            if (candidate.rfind("___", 0) == 0)
                candidate.erase(0, candidate.find_first_not_of('_'));
            if (candidate.size() < 60 && core::validemailaddress(candidate, true, exceptions).valid)
                list.push_back(candidate);
            if (end >= line.size())
                break;
            from = end;
        }
    }
}

} // namespace orv::incoming
