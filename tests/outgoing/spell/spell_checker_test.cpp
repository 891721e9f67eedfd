// The spell checker over the installed en_US dictionary (hunspell-en-us): the words of a message,
// checks and suggestions, "Ignore All", the personal word list kept in a file.
#include "outgoing/spell/spell_checker.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orv::outgoing;
using orv::test::TempDir;

namespace {

// Cuts each span that wordsOf reports out of the text, so the cases can compare plain strings; the
// spans are offsets into text, as substr takes them.
std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    for (const WordSpan &w : wordsOf(text))
        out.push_back(text.substr(w.start, w.length));
    return out;
}

Dictionary english() {
    // chooseDictionary falls back to the first dictionary found when en_US is absent (see the
    // de_DE case below), so only the language check reveals that the package is missing; the test
    // still goes on with whatever came back.
    Dictionary d = chooseDictionary(installedDictionaries(), "en_US");
    EXPECT_EQ(d.language, "en_US") << "hunspell-en-us is not installed (scripts/packages.sh)";
    return d;
}

} // namespace

TEST(SpellChecker, WordsLeaveOutFieldsMarkersAddressesAndNumbers) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // The cases drop %…% field and link markers, mail addresses, URLs and any token with a digit.
    // An apostrophe inside a word and non-ASCII letters stay part of the word. "50%" and "100%"
    // give nothing, so "off" is the only word left. Empty text gives no words.
    const Case cases[] = {
        {"Dear %FIRST_NAME%, hello!", {"Dear", "hello"}},
        {"See %LINK1%our site%LINKEND% and %IMAGE2%", {"See", "our", "site", "and"}},
        {"Write to list@example.org or https://example.org/x or www.example.org now",
         {"Write", "to", "or", "or", "now"}},
        {"don't stop 2nd 100 r2d2", {"don't", "stop"}},
        {"«Grüße» — “quoted” café", {"Grüße", "quoted", "café"}},
        {"50% off, 100%", {"off"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(c.text), c.expected) << c.text;
}

TEST(SpellChecker, ChecksSuggestsIgnoresAndKeepsThePersonalList) {
    TempDir dir;
    // Both checkers below get this same file, which is how the second one sees the word the first
    // one added.
    const std::string personal = dir.file("UserDictionary.txt");
    {
        // The first checker lives only in this block, so it is gone before the second one is built
        // on the same list.
        SpellChecker checker(english(), personal);
        EXPECT_TRUE(checker.check("receive"));
        EXPECT_FALSE(checker.check("recieve"));
        const auto suggestions = checker.suggest("recieve");
        EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "receive"), suggestions.end());
        const std::string text = "We recieve mail from Orvantis users";
        // Spans come back in text order: the misspelling, then the made-up name the dictionary
        // lacks.
        const auto bad = checker.misspelt(text);
        ASSERT_EQ(bad.size(), 2u);
        EXPECT_EQ(text.substr(bad[0].start, bad[0].length), "recieve");
        EXPECT_EQ(text.substr(bad[1].start, bad[1].length), "Orvantis");
        // Ignoring holds only in this checker; the second checker still rejects the word.
        checker.ignoreAll("recieve");
        EXPECT_TRUE(checker.check("recieve"));
        // Once the word is added and the misspelling is ignored, neither is reported, so the same
        // sentence gives no spans.
        EXPECT_TRUE(checker.addToDictionary("Orvantis"));
        EXPECT_TRUE(checker.misspelt(text).empty());
    }
    // A new checker knows the added word, not the ignored one.
    SpellChecker again(english(), personal);
    EXPECT_TRUE(again.check("Orvantis"));
    EXPECT_FALSE(again.check("recieve"));
}

TEST(SpellChecker, DictionariesAreFoundByLanguageAndAMissingOneIsAnError) {
    TempDir dir;
    // A Hunspell .dic begins with its word count, so this pair is a complete one-word dictionary.
    std::ofstream(dir.file("de_DE.dic")) << "1\nHaus\n";
    std::ofstream(dir.file("de_DE.aff")) << "SET UTF-8\n";
    std::ofstream(dir.file("fr_FR.dic")) << "1\nmaison\n"; // no .aff: not a dictionary
    const auto found = installedDictionaries(dir.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].language, "de_DE");
    EXPECT_EQ(chooseDictionary(found, "it_IT").language, "de_DE"); // no en_US either: the first
    // A directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(installedDictionaries(dir.file("none")).empty());
    // The whole expression is checked, so it passes whether the choice from an empty list throws
    // runtime_error or the constructor does.
    EXPECT_THROW(SpellChecker(chooseDictionary({}, "en_US"), dir.file("p.txt")), std::runtime_error);
    SpellChecker german(found[0], dir.file("p.txt"));
    EXPECT_TRUE(german.check("Haus"));
    // The .aff has no affix rules, so only the one listed form is accepted.
    EXPECT_FALSE(german.check("Hause"));
}
