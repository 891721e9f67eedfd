// The character and paragraph format the converter carries through the groups, and small helpers
// for turning format and character codes into HTML.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::outgoing::rtf {

struct Format {
    // character fields (reset "text")
    bool hidden = false, caps = false, bold = false, italic = false, underline = false;
    bool superscript = false, subscript = false, strike = false;
    int font = -1;               // -1: none
    int charFont = -1;           // the font whose character set decodes the text, also with "noFonts"
    std::string colour = "none"; // "#RRGGBB" or "none"
    int size = -1;               // points; -1: none
    int halfPoints = -1;         // the exact size, kept only when sizes are written in points
    // paragraph fields (reset "par")
    bool right = false, centre = false;

    void resetText() {
        bool r = right, c = centre;
        *this = Format{};
        right = r;
        centre = c;
    }
    void resetPar() { right = centre = false; }
    void resetAll() { *this = Format{}; }
    bool operator==(const Format &) const = default;
    // Whether the HTML tags of two formats differ (the character-set font makes no tag).
    bool looksLike(const Format &o) const {
        return hidden == o.hidden && caps == o.caps && bold == o.bold && italic == o.italic &&
               underline == o.underline && superscript == o.superscript && subscript == o.subscript &&
               strike == o.strike && font == o.font && size == o.size && halfPoints == o.halfPoints &&
               right == o.right && centre == o.centre && colour == o.colour;
    }
};

// "<FONT SIZE=...>" for a size in points.
std::string sizeTag(int points);
// A tag giving a size in points exactly ("font-size:10.5pt"), for a size in half-points.
std::string pointSizeTag(int halfPoints);

// A number written after a control word: an optional "-" and up to maxDigits digits, nothing else.
std::optional<long long> parseNumber(std::string_view text, int maxDigits = 9);
inline long long numberOr(std::string_view text, long long fallback, int maxDigits = 9) {
    return parseNumber(text, maxDigits).value_or(fallback);
}

// The character of a one-byte code of the Windows western code page, as UTF-8.
std::string codeChar(unsigned char code);
// Value of a hexadecimal digit, or -1.
int hexValue(int c);
// Replaces each "\'hh" code in a text by the byte it stands for.
std::string hexCodesToBytes(std::string_view text);
// Text made safe inside HTML text and quoted attribute values.
std::string escapeHtml(std::string_view text);

} // namespace orv::outgoing::rtf
