// The converter's output: pieces of HTML gathered in a buffer, cleaned of empty tag pairs and cut
// into lines after "<P>" and "<BR>" (or once long enough), each line with its web addresses linked.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orv::outgoing::rtf {

// Every "http://" address of a line, up to a space, comma or "<", made a link.
std::string AutoLink(std::string_view line);

class HtmlWriter {
public:
    HtmlWriter(std::ostream &out, bool optimize) : out_(out), optimize_(optimize) {}

    // A clean-up pattern removed with "optimize" (registered in order; repeats are ignored).
    void addPattern(const std::string &pattern);
    // The empty pair of a colour tag as a clean-up pattern.
    void addColourPattern(const std::string &colour);

    // One piece of output through the buffer.
    void write(std::string_view piece);
    // A whole line straight to the file.
    void writeLine(std::string_view line);
    // The buffer as one line, unchanged.
    void flushBuffer();

    // The buffer cleaned as the writer cleans it (for tests).
    std::string clean(std::string text) const;

private:
    void emitLine(std::string_view line);
    void emitText(std::string_view text); // linked, without a line end
    // Cleans in place; `first` is lowered to the position of the first removal made.
    void cleanTracked(std::string &text, size_t &first) const;
    // The cleaned text of the buffer with the piece appended.
    std::string cleanAppended(std::string_view piece) const;
    void keepUncleaned(std::string cleaned);

    std::ostream &out_;
    bool optimize_;
    std::vector<std::string> patterns_;
    size_t longestPattern_ = 0;
    std::unordered_set<std::string> patternSet_;
    std::unordered_set<std::string> colours_;
    std::string buf_;
    bool bufClean_ = true; // the buffer is its own clean-up result
};

} // namespace orv::outgoing::rtf
