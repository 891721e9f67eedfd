// The converter's input: the bytes of the rich text, with text inserted in front of what follows (style
// words, input kept for processing again) and a bound on the total work so that no input can make the
// conversion run without end.
#pragma once

#include <string>
#include <vector>

namespace orv::outgoing::rtf {

class Reader {
public:
    // budget: how many characters may be read in all, counting inserted ones; insertBudget: how
    // many characters style insertions may add in all.
    Reader(std::string input, size_t budget, size_t insertBudget);

    // The next character (0..255), or -1 at the end (or when the budget is spent).
    int get();
    // The character `ahead` places further on, without reading it; -1 past the end.
    int peek(size_t ahead = 0) const;
    // After "\\'": reads the two hexadecimal digits that follow and gives their code; -1, with nothing
    // read, when they are not two hexadecimal digits.
    int hexCode();
    // True when the next characters are exactly `text`.
    bool lookingAt(const std::string &text) const;
    // Steps over up to n characters.
    void skip(unsigned long long n);

    // Inserts text in front of what follows. Style insertions (nested=true) are refused beyond a
    // fixed depth of insertions inside insertions or the insert budget; returns whether the text
    // was inserted.
    bool insert(std::string text, bool nested);

    // Keeping: every character read from now on (but not those of later insertions, which are made
    // again when the kept text is read) is added to the kept text, which starts with `prefix`.
    void startKeeping(std::string prefix);
    bool keeping() const { return keeping_; }
    // Whether the character last read went into the kept text.
    bool lastKept() const { return lastKept_; }
    std::string stopKeeping();

private:
    struct Frame {
        std::string text;
        size_t pos = 0;
    };
    void dropSpent();

    std::vector<Frame> frames_;
    size_t budget_;
    size_t used_ = 0;
    size_t insertBudget_;
    size_t inserted_ = 0;
    bool keeping_ = false;
    bool lastKept_ = false;
    size_t keepLevel_ = 0; // frames below this index are kept
    std::string kept_;
};

} // namespace orv::outgoing::rtf
