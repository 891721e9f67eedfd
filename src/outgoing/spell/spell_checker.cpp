// Hunspell behind the spell checker, the dictionary search and the word splitter.
#include "outgoing/spell/spell_checker.h"

#include <hunspell.hxx>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orv::outgoing {

namespace fs = std::filesystem;

std::vector<Dictionary> installedDictionaries(const std::string &folder) {
    std::vector<Dictionary> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        const fs::path dic = e.path();
        if (dic.extension() != ".dic")
            continue;
        fs::path aff = dic;
        aff.replace_extension(".aff");
        if (fs::exists(aff, ec))
            out.push_back({dic.stem().string(), aff.string(), dic.string()});
    }
    std::sort(out.begin(), out.end(),
              [](const Dictionary &a, const Dictionary &b) { return a.language < b.language; });
    return out;
}

Dictionary chooseDictionary(const std::vector<Dictionary> &installed, const std::string &language) {
    for (const std::string &want : {language, std::string("en_US")})
        for (const auto &d : installed)
            if (!want.empty() && d.language == want)
                return d;
    return installed.empty() ? Dictionary{} : installed.front();
}

namespace {
// One character of UTF-8 text: its code point and byte length (a broken byte counts as a letter).
struct Char {
    char32_t cp;
    std::size_t length;
};
Char charAt(std::string_view t, std::size_t i) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t n = c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : c >> 3 == 30 ? 4 : 1;
    if (n == 1 || i + n > t.size())
        return {c, 1};
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    return {cp, n};
}
bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool isApostrophe(char32_t c) {
    return c == '\'' || c == U'\u2019';
}
// Letters: ASCII letters and any other character but punctuation, symbols and spaces of Latin-1,
// General Punctuation and the CJK symbols.
bool isLetter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return !(c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
             (c >= 0x3000 && c <= 0x303F));
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// A merge field or marker at: "%", upper-case letters, digits and "_", "%"; its length, else 0.
std::size_t fieldLength(std::string_view t, std::size_t at) {
    std::size_t i = at + 1;
    while (i < t.size() && ((t[i] >= 'A' && t[i] <= 'Z') || isDigit(t[i]) || t[i] == '_'))
        ++i;
    return i < t.size() && t[i] == '%' && i > at + 1 ? i + 1 - at : 0;
}
} // namespace

std::vector<WordSpan> wordsOf(std::string_view text) {
    std::vector<WordSpan> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        const std::string_view chunk = text.substr(0, end);
        const std::string_view piece = text.substr(i, end - i);
        if (piece.find('@') != std::string_view::npos || piece.find("://") != std::string_view::npos ||
            piece.rfind("www.", 0) == 0) {
            i = end;
            continue;
        }
        std::size_t j = i;
        while (j < end) {
            if (text[j] == '%') {
                if (std::size_t n = fieldLength(chunk, j)) {
                    j += n;
                    continue;
                }
            }
            Char c = charAt(chunk, j);
            if (!isLetter(c.cp) && !isDigit(c.cp)) {
                j += c.length;
                continue;
            }
            // A run of letters and digits, apostrophes between letters kept inside.
            std::size_t k = j;
            bool digits = false;
            while (k < end) {
                c = charAt(chunk, k);
                if (isLetter(c.cp) || isDigit(c.cp)) {
                    digits = digits || isDigit(c.cp);
                    k += c.length;
                } else if (isApostrophe(c.cp) && k + c.length < end &&
                           isLetter(charAt(chunk, k + c.length).cp)) {
                    k += c.length;
                } else {
                    break;
                }
            }
            if (!digits)
                out.push_back({j, k - j});
            j = k;
        }
        i = end;
    }
    return out;
}

SpellChecker::SpellChecker(const Dictionary &dictionary, std::string personalList)
    : language_(dictionary.language), personalList_(std::move(personalList)) {
    std::error_code ec;
    if (dictionary.dicFile.empty() || !fs::exists(dictionary.dicFile, ec) ||
        !fs::exists(dictionary.affFile, ec))
        throw std::runtime_error(
            "No spelling dictionary is installed (hunspell-en-us or another hunspell-*)");
    hunspell_ = std::make_unique<Hunspell>(dictionary.affFile.c_str(), dictionary.dicFile.c_str());
    std::ifstream in(personalList_);
    for (std::string word; std::getline(in, word);) {
        if (!word.empty() && word.back() == '\r')
            word.pop_back();
        if (!word.empty())
            hunspell_->add(word);
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::check(const std::string &word) const {
    return ignored_.count(word) || hunspell_->spell(word);
}

std::vector<std::string> SpellChecker::suggest(const std::string &word) const {
    return hunspell_->suggest(word);
}

std::vector<WordSpan> SpellChecker::misspelt(std::string_view text) const {
    std::vector<WordSpan> out;
    for (const WordSpan &w : wordsOf(text))
        if (!check(std::string(text.substr(w.start, w.length))))
            out.push_back(w);
    return out;
}

void SpellChecker::ignoreAll(const std::string &word) {
    ignored_.insert(word);
}

bool SpellChecker::addToDictionary(const std::string &word) {
    hunspell_->add(word);
    std::ofstream out(personalList_, std::ios::app);
    out << word << "\n";
    out.flush();
    return static_cast<bool>(out);
}

} // namespace orv::outgoing
