// Code pages of rich text decoded with the C library's iconv: single-byte pages through a table
// built once, double-byte pages (Japanese, Chinese, Korean) a character at a time.
#include "outgoing/rtf2html/code_pages.h"

#include "outgoing/rtf2html/format.h"

#include <cerrno>
#include <iconv.h>

namespace orv::outgoing::rtf {

namespace {
// The UTF-8 bytes of U+FFFD, written in place of any byte that forms no character, whether in
// UTF-8 repair or in code-page decoding.
const char *const kReplacement = "\xEF\xBF\xBD";

// The iconv name of a code page; nullptr for pages iconv does not have.
const char *iconvName(int codePage) {
    switch (codePage) {
    case 437:
        return "CP437";
    case 850:
        return "CP850";
    case 852:
        return "CP852";
    case 866:
        return "CP866";
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 1361:
        return "JOHAB";
    case 10000:
        return "MACINTOSH";
    case 10001: // Mac Japanese: Shift JIS
        return "SHIFT_JIS";
    case 10002: // Mac traditional Chinese: Big5
        return "BIG5";
    case 10003: // Mac Korean: EUC-KR
        return "EUC-KR";
    case 10007:
        return "MAC-CYRILLIC";
    case 10008: // Mac simplified Chinese: GB 2312
        return "GB2312";
    case 10017:
        return "MAC-UK";
    case 10029:
        return "MAC-CENTRALEUROPE";
    case 10079:
        return "MAC-IS";
    // A nullptr leaves the Converter for the page without a descriptor, and makes known() report
    // the page as not decodable.
    default:
        return nullptr;
    }
}

// The pages that decode() sends whole through iconv, because one character may take two bytes.
// Each of them also has an iconv name above, and isLeadByte() returns false for every page not
// listed here.
bool doubleByte(int codePage) {
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 10001:
    case 10002:
    case 10003:
    case 10008:
        return true;
    default:
        return false;
    }
}

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t sequenceLength(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        // C0 and C1 could only start overlong forms, F5 and above would exceed U+10FFFF, and 80 to
        // BF are continuation bytes.
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut off by the end of the text
    // gives 0 and no read goes past the end.
    if (i + n > text.size())
        return 0;
    if (b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF)
            return 0;
    return n;
}
} // namespace

// Example: U+00E9 takes the two-byte branch. 0xC0 | (0xE9 >> 6) gives C3, and 0x80 | (0xE9 & 0x3F)
// gives A9, so the result is C3 A9.
std::string utf8(char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return kReplacement;
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// ASCII bytes are stepped over without calling sequenceLength; the first malformed sequence ends
// the scan with false.
bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t n = sequenceLength(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Valid text is returned as a copy. Otherwise each byte that starts no well-formed sequence
// becomes its own U+FFFD. For example, E2 82 followed by 'A' gives two replacements and then 'A',
// because 82 alone starts nothing.
std::string validUtf8(std::string_view text) {
    if (isValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        size_t n = sequenceLength(text, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// One iconv descriptor from a code page to UTF-8 (none when the page is unknown to iconv).
struct CodePages::Converter {
    // (iconv_t)-1 is the value iconv_open returns on failure, and here it also means no page name
    // was found. ok() tests for it, and the destructor closes only a descriptor that was really
    // opened.
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    explicit Converter(int codePage) {
        if (const char *name = iconvName(codePage))
            cd = iconv_open("UTF-8", name);
    }
    ~Converter() {
        if (ok())
            iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

CodePages::CodePages() = default;
CodePages::~CodePages() = default;

// Maps the character set number of a font to a Windows or Mac code page; for example, 128 gives
// 932 and 77 gives 10000. A result of 0 tells the caller to fall back to the document's page.
int CodePages::forCharset(long long charset) {
    switch (charset) {
    case 0: // ANSI
    case 2: // symbol fonts: their codes are read as the western page, as before
        return 1252;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 89:
        return 10007;
    case 88:
        return 10029;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
    case 179:
    case 180:
    case 181:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default: // 1 (default set) and sets without a code page of their own
        return 0;
    }
}

// Shift JIS pages (932, and Mac Japanese as 10001) lead with 81 to 9F or E0 to FC. The other
// double-byte pages accept any byte from 81 to FE.
bool CodePages::isLeadByte(int codePage, unsigned char byte) {
    if (!doubleByte(codePage))
        return false;
    if (codePage == 932 || codePage == 10001)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x81 && byte <= 0xFE;
}

// Tests only for an iconv name; whether iconv_open succeeds is found out later through
// Converter::ok().
bool CodePages::known(int codePage) {
    return iconvName(codePage) != nullptr;
}

// One converter per page, created on first use and kept in converters_. A failed open is cached
// too, so it is not retried. The unique_ptr keeps the returned reference stable as the map grows.
CodePages::Converter &CodePages::converter(int codePage) {
    auto &slot = converters_[codePage];
    if (!slot)
        slot = std::make_unique<Converter>(codePage);
    return *slot;
}

// The whole 256-entry table is built on the first request for a page, and the returned reference
// lives as long as this object. Entry 0 stays empty, so a NUL decodes to nothing. Bytes below 0x80
// map to themselves, except on the Mac Roman page and the double-byte pages. The western page, and
// any page iconv cannot open, go through codeChar. Every other byte is converted alone, and a
// failure stores U+FFFD.
const std::string &CodePages::decodeByte(int codePage, unsigned char byte) {
    auto found = tables_.find(codePage);
    if (found == tables_.end()) {
        std::array<std::string, 256> table;
        Converter &conv = converter(codePage);
        for (int b = 1; b < 256; ++b) {
            if (b < 0x80 && codePage != 10000 && !doubleByte(codePage)) {
                table[b] = std::string(1, static_cast<char>(b));
                continue;
            }
            if (codePage == kWestern || !conv.ok()) {
                table[b] = codeChar(static_cast<unsigned char>(b));
                continue;
            }
            char in = static_cast<char>(b), out[8];
            char *inp = &in, *outp = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // Resets any shift state, so that each byte's result does not depend on the byte
            // converted before it.
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(conv.cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
                table[b] = kReplacement;
            else
                table[b].assign(out, outp);
        }
        found = tables_.emplace(codePage, std::move(table)).first;
    }
    return found->second[byte];
}

// Single-byte pages are decoded byte by byte through the table. Double-byte pages go through iconv
// over the whole text, because a lead byte and its trail byte must reach it together.
std::string CodePages::decode(int codePage, std::string_view bytes) {
    if (!doubleByte(codePage)) {
        std::string out;
        for (char c : bytes)
            out += decodeByte(codePage, static_cast<unsigned char>(c));
        return out;
    }
    Converter &conv = converter(codePage);
    std::string out;
    // Without a descriptor, ASCII is kept, each high byte becomes one U+FFFD and NULs are dropped.
    // For example, "A\x82\xA0" gives "A" followed by two replacements.
    if (!conv.ok()) {
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] != '\0')
                out += static_cast<unsigned char>(bytes[i]) < 0x80 ? std::string(1, bytes[i]) : kReplacement;
        return out;
    }
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    // Copied because iconv takes a non-const input pointer.
    std::string in(bytes);
    char *inp = in.data();
    size_t inLeft = in.size();
    // Output is drained in 256-byte blocks. E2BIG only means a block filled up: that block has
    // already been appended, so the loop simply goes on with a fresh one.
    char block[256];
    while (inLeft > 0) {
        char *outp = block;
        size_t outLeft = sizeof block;
        size_t r = iconv(conv.cd, &inp, &inLeft, &outp, &outLeft);
        out.append(block, outp);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // a byte that starts no character here (or a character cut short): one replacement
            out += kReplacement;
            // Steps past just the first byte, so the byte after a bad lead byte is tried again as
            // a possible start.
            ++inp;
            --inLeft;
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // NULs are removed after conversion, since some pages decode a byte into a NUL.
    std::string clean;
    for (char c : out)
        if (c != '\0')
            clean += c;
    return clean;
}

} // namespace orv::outgoing::rtf
