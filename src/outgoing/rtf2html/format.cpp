// Size tags, numbers of control words and character codes.
#include "outgoing/rtf2html/format.h"

#include "outgoing/rtf2html/code_pages.h"

namespace orv::outgoing::rtf {

// The 12-point base size gets "+0". Other sizes fall into the first range whose limit they do not
// exceed, so 10 points gives "-1" and 30 points gives "+4". Zero and negative sizes get "-2".
std::string sizeTag(int points) {
    if (points == 12)
        return "<FONT SIZE=+0>";
    const char *step = points <= 8    ? "-2"
                       : points <= 11 ? "-1"
                       : points <= 15 ? "+1"
                       : points <= 20 ? "+2"
                       : points <= 28 ? "+3"
                                      : "+4";
    return std::string("<FONT SIZE=") + step + ">";
}

// An odd half-point count adds ".5" to the integer half. For example, 21 half-points becomes
// "font-size:10.5pt", and 24 becomes "font-size:12pt".
std::string pointSizeTag(int halfPoints) {
    return "<FONT STYLE=\"font-size:" + std::to_string(halfPoints / 2) + (halfPoints % 2 ? ".5" : "") +
           "pt\">";
}

std::optional<long long> parseNumber(std::string_view text, int maxDigits) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // This rejects empty text, a lone "-", and more than maxDigits characters after the sign. With
    // the default of 9 digits, the value stays below 10^9, so the accumulation cannot overflow.
    if (i == text.size() || text.size() - i > static_cast<size_t>(maxDigits))
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        // Any non-digit fails the whole number, so "12a" and "1-2" give nullopt, while "-123"
        // gives -123.
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

namespace {
// Code points of 0x80..0x9F in the western Windows code page (0 where the page has no character).
const char16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::string codeChar(unsigned char code) {
    char32_t cp = code;
    // Only codes 0x80..0x9F with a nonzero table entry are remapped. Other codes, and codes whose
    // entry is 0, are taken as their own code point.
    if (code >= 0x80 && code < 0xA0 && kHighControls[code - 0x80] != 0)
        cp = kHighControls[code - 0x80];
    return utf8(cp);
}

int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hexCodesToBytes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present and valid. Otherwise the backslash is copied as an
        // ordinary character, so "\'e" at the end of the text stays as it is.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == '\'' && hexValue(text[i + 2]) >= 0 &&
            hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            // This adds three here and the loop's increment adds one more, which skips all four
            // characters of the "\'hh" code.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only the four characters below are replaced, and every other byte, including multi-byte UTF-8,
// passes through unchanged.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

} // namespace orv::outgoing::rtf
