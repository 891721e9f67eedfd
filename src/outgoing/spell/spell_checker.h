// Spell checking with Hunspell: the installed dictionaries by language, the words of a message (merge
// fields, picture and link markers, addresses and web addresses are not words), checks and
// suggestions, words ignored for the session and a personal word list kept in a file.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace orv::outgoing {

// An installed dictionary: its language ("en_US") and its two files.
struct Dictionary {
    std::string language, affFile, dicFile;
};

// Where the system keeps its Hunspell dictionaries.
inline constexpr const char *kDictionaryFolder = "/usr/share/hunspell";

// The dictionaries of a folder (each .dic with its .aff), by language.
std::vector<Dictionary> installedDictionaries(const std::string &folder = kDictionaryFolder);
// The dictionary of language, else the first of "en_US" and the others; nullptr-like (empty
// language) when none is installed.
Dictionary chooseDictionary(const std::vector<Dictionary> &installed, const std::string &language);

// A word of a text: its byte offset and length (UTF-8).
struct WordSpan {
    std::size_t start = 0, length = 0;
    bool operator==(const WordSpan &) const = default;
};
// The words to check in text: runs of letters (any non-ASCII character counts as a letter) with
// apostrophes inside. Left out: runs with digits, merge fields and markers ("%FIRST_NAME%",
// "%IMAGE1%"), and every piece of a chunk without blanks that holds "@", "://" or starts "www.".
std::vector<WordSpan> wordsOf(std::string_view text);

// Not thread-safe; one per window or dialog that checks.
class SpellChecker {
public:
    // Opens the dictionary and the personal word list (one word a line; a missing file is an empty
    // list). Throws std::runtime_error when the dictionary cannot be read.
    SpellChecker(const Dictionary &dictionary, std::string personalList);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    const std::string &language() const { return language_; }
    // True for a word of the dictionary, of the personal list or ignored.
    bool check(const std::string &word) const;
    std::vector<std::string> suggest(const std::string &word) const;
    // The misspelt words of text.
    std::vector<WordSpan> misspelt(std::string_view text) const;
    // "Ignore All": the word passes until the checker goes.
    void ignoreAll(const std::string &word);
    // "Add to dictionary": appended to the personal list; false when the file could not be written
    // (the word still passes for now).
    bool addToDictionary(const std::string &word);

private:
    std::unique_ptr<Hunspell> hunspell_;
    std::string language_, personalList_;
    std::set<std::string> ignored_;
};

} // namespace orv::outgoing
