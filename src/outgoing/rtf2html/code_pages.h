// Character sets of rich text: which code page a font's character set or the document names, and
// the decoding of 8-bit text (one or two bytes a character) into UTF-8 through iconv.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace orv::outgoing::rtf {

// The UTF-8 of a code point (a surrogate or a value past U+10FFFF gives U+FFFD).
std::string utf8(char32_t cp);

// Replaces every byte that does not belong to a well-formed UTF-8 sequence by U+FFFD.
std::string validUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

class CodePages {
public:
    static constexpr int kWestern = 1252;

    CodePages();
    ~CodePages();
    CodePages(const CodePages &) = delete;
    CodePages &operator=(const CodePages &) = delete;

    // The code page of a font character set number; 0 when the set names none (the default set).
    static int forCharset(long long charset);
    // Whether a byte begins a two-byte character in the code page.
    static bool isLeadByte(int codePage, unsigned char byte);
    // Whether the code page can be decoded (else the western one is used).
    static bool known(int codePage);

    // Text in the code page as UTF-8; bytes that form no character become U+FFFD, a NUL nothing.
    std::string decode(int codePage, std::string_view bytes);
    // One byte of a one-byte code page, from a table built once per code page.
    const std::string &decodeByte(int codePage, unsigned char byte);

private:
    struct Converter;
    Converter &converter(int codePage);
    std::map<int, std::unique_ptr<Converter>> converters_;
    std::map<int, std::array<std::string, 256>> tables_;
};

} // namespace orv::outgoing::rtf
