// Small text routines shared by every subsystem.
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orv::core {

namespace {
// Only 'a'..'z' are folded, so bytes of UTF-8 sequences (0x80 and above) compare as themselves.
char upperByte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isBlank(char c) {
    // Every byte up to the space counts as blank, tabs and line breaks included. The unsigned cast
    // keeps bytes 0x80 and above, which are negative as char, from counting.
    return static_cast<unsigned char>(c) <= ' ';
}

// One trimmed piece as the splitters hand it out.
std::string plainPiece(const std::string &raw, bool stripQuotes) {
    std::string piece = trim(raw);
    // Each end loses its quote independently: `"abc` becomes `abc`, and `a"b"` becomes `a"b`.
    if (stripQuotes) {
        if (!piece.empty() && piece.front() == '"')
            piece.erase(0, 1);
        if (!piece.empty() && piece.back() == '"')
            piece.pop_back();
    }
    return piece;
}

// A piece that begins with a quote: the quoted text with doubled quotes undone, then whatever follows
// the closing quote. An unclosed quote runs to the end of the piece.
std::string unquotePiece(const std::string &piece) {
    std::string out;
    // Starts past the opening quote. Example: `"a""b"c` yields a, then one quote for the doubled
    // pair, then b; the closing quote at 5 appends the rest "c", giving `a"bc`.
    size_t i = 1;
    while (i < piece.size()) {
        if (piece[i] == '"') {
            if (i + 1 < piece.size() && piece[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            out += piece.substr(i + 1);
            return out;
        }
        out += piece[i++];
    }
    return out;
}

// The end of a quoted piece that opens at quote: just past its closing quote, or npos when unclosed.
size_t quotedEnd(const std::string &text, size_t quote) {
    // Example: in `"x""y",z` with the quote at 0, the quote at 2 is doubled so the search resumes
    // at 4; the quote at 5 is single and 6 is returned.
    size_t k = quote + 1;
    while (true) {
        size_t q = text.find('"', k);
        if (q == std::string::npos)
            return std::string::npos;
        if (q + 1 < text.size() && text[q + 1] == '"') {
            k = q + 2;
            continue;
        }
        return q + 1;
    }
}
} // namespace

std::string upperAscii(std::string text) {
    for (char &c : text)
        c = upperByte(c);
    return text;
}

std::string lowerAscii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperByte(a[i]) != upperByte(b[i]))
            return false;
    return true;
}

size_t findNoCase(const std::string &text, const std::string &part, size_t from) {
    if (part.size() > text.size())
        return std::string::npos;
    // An empty part is found at from, as long as from is not past the end of the text.
    if (part.empty())
        return from <= text.size() ? from : std::string::npos;
    // Candidates are the places of the first letter in either case (found with memchr, each case's
    // next place kept until passed); only those are compared on.
    const char up = upperByte(part[0]);
    const char low = up >= 'A' && up <= 'Z' ? static_cast<char>(up - 'A' + 'a') : up;
    const char *t = text.data();
    // last is the final start at which part still fits, so memchr never looks past it and t[i + j]
    // stays inside the text.
    const size_t last = text.size() - part.size();
    auto next = [&](char c, size_t at) {
        const void *p = at <= last ? std::memchr(t + at, c, last - at + 1) : nullptr;
        return p ? static_cast<size_t>(static_cast<const char *>(p) - t) : std::string::npos;
    };
    // When the first character is not a letter, both cases are the same byte and only one
    // candidate stream is kept.
    size_t nextUp = next(up, from), nextLow = low == up ? std::string::npos : next(low, from);
    while (true) {
        const size_t i = std::min(nextUp, nextLow);
        if (i == std::string::npos)
            return std::string::npos;
        size_t j = 1;
        while (j < part.size() && upperByte(t[i + j]) == upperByte(part[j]))
            ++j;
        if (j == part.size())
            return i;
        // Only the stream whose candidate failed moves on; the other one's next place lies beyond
        // i and stays valid.
        if (i == nextUp)
            nextUp = next(up, i + 1);
        else
            nextLow = next(low, i + 1);
    }
}

bool hasControlChars(const std::string &text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

std::string oneLine(const std::string &text) {
    std::string out;
    appendOneLine(out, text);
    return out;
}

void appendOneLine(std::string &out, const std::string &text) {
    // One pass over the text (find_first_of searches the two-character set once per character).
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; })) {
        out += text;
        return;
    }
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb" gives "a b" because the CR is skipped and the LF becomes the blank; "a\n\nb"
        // gives "a  b", one blank for each break.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF is one break
        out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
}

void appendUtf8(std::string &out, std::uint32_t cp) {
    // NUL is replaced as well, so the output never holds a zero byte.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    // The byte count follows the range: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string trim(const std::string &text) {
    size_t b = 0, e = text.size();
    // Text made only of blanks ends with b == e and returns an empty string.
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string withSlash(const std::string &folder) {
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::vector<std::string> SplitToList(const std::string &text, const std::string &separator, bool stripQuotes,
                                     bool keepEmpty) {
    std::vector<std::string> list;
    // A text equal to the separator gives no pieces, even with keepEmpty.
    if (text.empty() || text == separator)
        return list;
    if (separator.empty()) {
        // With no separator the whole text is one piece.
        std::string piece = plainPiece(text, stripQuotes);
        if (!piece.empty() || keepEmpty)
            list.push_back(piece);
        return list;
    }
    // Scans the text itself: a separator appended to the text could overlap its own last characters
    // ("a1" split by "11") and send the scan back to the start.
    size_t start = 0;
    while (true) {
        size_t p = text.find(separator, start);
        if (p == std::string::npos) {
            // "a,b," split by "," ends with start equal to the size, so no third piece is made;
            // "a,,b" with keepEmpty gives a, "", b.
            if (start < text.size() || start == 0) { // a separator at the very end adds no empty piece
                std::string piece = plainPiece(text.substr(start), stripQuotes);
                if (!piece.empty() || keepEmpty)
                    list.push_back(piece);
            }
            break;
        }
        std::string piece = plainPiece(text.substr(start, p - start), stripQuotes);
        if (!piece.empty() || keepEmpty)
            list.push_back(piece);
        // Resuming past the whole separator keeps overlapping matches from being counted twice.
        start = p + separator.size();
    }
    return list;
}

std::vector<std::string> SplitDelimitedLine(const std::string &text, const std::string &separator,
                                            bool stripQuotes, bool keepEmpty) {
    std::vector<std::string> list;
    if (text.empty() || text == separator)
        return list;
    // With stripQuotes, a piece that opens with a quote is unquoted (doubled quotes undone). Any
    // other piece just loses its end quotes.
    auto add = [&](const std::string &raw) {
        std::string piece = trim(raw);
        if (stripQuotes)
            piece = (!piece.empty() && piece.front() == '"') ? unquotePiece(piece) : plainPiece(piece, true);
        if (!piece.empty() || keepEmpty)
            list.push_back(piece);
    };
    if (separator.empty()) {
        add(text);
        return list;
    }
    size_t pos = 0;
    while (true) {
        size_t first = pos;
        while (first < text.size() && isBlank(text[first]))
            ++first;
        size_t searchFrom = pos;
        // Blanks may come before the opening quote. The separator is then searched for only after
        // the closing quote, so `"a,b",c` split by "," gives `a,b` and c.
        if (first < text.size() && text[first] == '"') {
            searchFrom = quotedEnd(text, first);
            if (searchFrom == std::string::npos) { // unclosed: the rest of the line is this piece
                add(text.substr(pos));
                return list;
            }
        }
        size_t s = text.find(separator, searchFrom);
        if (s == std::string::npos) {
            add(text.substr(pos));
            return list;
        }
        add(text.substr(pos, s - pos));
        pos = s + separator.size();
        // Returning here keeps the end separator from producing an empty last piece.
        if (pos == text.size()) // a separator at the very end closes the last piece
            return list;
    }
}

std::string ReplaceText(const std::string &text, const std::string &oldText, const std::string &newText) {
    if (oldText.empty())
        return text;
    std::string out;
    size_t pos = 0;
    while (true) {
        // The search resumes in the original text after each match, so a newText that contains
        // oldText is not replaced again: ReplaceText("aaa", "a", "aa") gives "aaaaaa".
        size_t p = text.find(oldText, pos);
        if (p == std::string::npos)
            break;
        out.append(text, pos, p - pos);
        out += newText;
        pos = p + oldText.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string DeleteAllOf(const std::string &text, const std::string &part) {
    if (part.empty())
        return text;
    std::string out = text;
    // Removal can join new occurrences: "aabb" without "ab" becomes "ab", and a second pass leaves
    // "".
    while (out.find(part) != std::string::npos)
        out = ReplaceText(out, part, "");
    return out;
}

std::string TextAfter(const std::string &text, const std::string &part) {
    // Only the first occurrence counts, and the text after it keeps its own letter case.
    size_t p = findNoCase(text, part);
    if (p == std::string::npos)
        return text;
    return text.substr(p + part.size());
}

bool ContainsText(const std::string &part, const std::string &text) {
    // The part comes first and the text second, the reverse of findNoCase.
    return !part.empty() && findNoCase(text, part) != std::string::npos;
}

std::string LeftChars(const std::string &text, int n) {
    if (n <= 0)
        return {};
    // substr limits the count, so an n beyond the length returns the whole text.
    return text.substr(0, static_cast<size_t>(n));
}

std::string DeleteLeft(const std::string &text, int n) {
    if (n <= 0)
        return text;
    if (static_cast<size_t>(n) >= text.size())
        return {};
    return text.substr(static_cast<size_t>(n));
}

bool IsHTMLText(const std::string &text) {
    // Only these two spellings are found, so "<Html" is not.
    return text.find("<HTML") != std::string::npos || text.find("<html") != std::string::npos;
}

bool ReadBoolSetting(const std::string &text, bool defaultValue) {
    // The text is trimmed first, so " TRUE " reads as true.
    std::string t = trim(text);
    if (sameText(t, "true"))
        return true;
    if (sameText(t, "false"))
        return false;
    return defaultValue;
}

std::string BoolSettingText(bool value) {
    // true is written in lower case and false with a capital, the spellings Settings.ini uses.
    return value ? "true" : "False";
}
std::string BoolDebugText(bool value) {
    return value ? "True" : "False";
}

long long CeilingOf(double number) {
    // ceil rounds toward positive infinity: 2.1 gives 3 and -1.5 gives -1.
    return static_cast<long long>(std::ceil(number));
}

std::string ColorToHTML(int red, int green, int blue) {
    auto part = [](int v) { return Clamp(0, 255, v); };
    char buf[8];
    // Example: (300, -5, 16) is held to (255, 0, 16) and gives "#FF0010"; the buffer's 8 bytes
    // hold those 7 characters and the NUL.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", part(red), part(green), part(blue));
    return buf;
}

} // namespace orv::core
