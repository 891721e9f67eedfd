// Input stream of the converter with insertions, keeping and a work bound.
#include "outgoing/rtf2html/reader.h"

#include "outgoing/rtf2html/format.h"

#include <algorithm>

namespace orv::outgoing::rtf {

namespace {
// Insertions inside insertions are refused once more than this many frames are stacked.
constexpr size_t kMaxNestedInsertions = 64;
}

Reader::Reader(std::string input, size_t budget, size_t insertBudget)
    : budget_(budget), insertBudget_(insertBudget) {
    // The input is the bottom frame, which dropSpent never pops, so frames_ is never empty and
    // back() is always valid.
    frames_.push_back(Frame{std::move(input), 0});
}

void Reader::dropSpent() {
    // Finished insertions are popped so that back() supplies the next character. Lowering
    // keepLevel_ means a frame pushed later at the same index is not kept.
    while (frames_.size() > 1 && frames_.back().pos >= frames_.back().text.size()) {
        frames_.pop_back();
        keepLevel_ = std::min(keepLevel_, frames_.size());
    }
}

int Reader::get() {
    if (used_ >= budget_)
        return -1;
    dropSpent();
    Frame &f = frames_.back();
    if (f.pos >= f.text.size())
        return -1;
    ++used_;
    unsigned char c = static_cast<unsigned char>(f.text[f.pos++]);
    // frames_.size() - 1 is the current frame's index. Example: startKeeping with one frame sets
    // keepLevel_ to 1, so an insertion at index 1 is not kept.
    lastKept_ = keeping_ && frames_.size() - 1 < keepLevel_;
    if (lastKept_)
        kept_ += static_cast<char>(c);
    return c;
}

int Reader::hexCode() {
    // The two digits may lie in different frames, since peek looks through them. For "4f", 4*16+15
    // gives 79.
    const int hi = hexValue(peek(0)), lo = hexValue(peek(1));
    if (hi < 0 || lo < 0)
        return -1;
    get();
    get();
    return hi * 16 + lo;
}

int Reader::peek(size_t ahead) const {
    // A character that get would refuse for the budget also peeks as -1.
    if (used_ + ahead >= budget_)
        return -1;
    for (size_t i = frames_.size(); i-- > 0;) {
        const Frame &f = frames_[i];
        // Walks from the top frame down, subtracting each frame's unread rest. For example, with
        // ahead 2 and one character left on top, it reads the second unread character below.
        size_t left = f.text.size() - std::min(f.pos, f.text.size());
        if (ahead < left)
            return static_cast<unsigned char>(f.text[f.pos + ahead]);
        ahead -= left;
    }
    return -1;
}

bool Reader::lookingAt(const std::string &text) const {
    for (size_t i = 0; i < text.size(); ++i)
        if (peek(i) != static_cast<unsigned char>(text[i]))
            return false;
    return true;
}

void Reader::skip(unsigned long long n) {
    while (n > 0 && used_ < budget_) {
        dropSpent();
        Frame &f = frames_.back();
        size_t left = f.text.size() - f.pos;
        if (left == 0)
            return;
        // Each step is bounded by n, the frame's rest and the remaining budget, and keeps
        // characters by the same rule as get.
        size_t step = static_cast<size_t>(std::min<unsigned long long>({n, left, budget_ - used_}));
        if (keeping_ && frames_.size() - 1 < keepLevel_)
            kept_.append(f.text, f.pos, step);
        f.pos += step;
        used_ += step;
        n -= step;
    }
}

bool Reader::insert(std::string text, bool nested) {
    if (text.empty())
        return true;
    dropSpent();
    if (nested) {
        // Only nested insertions are counted and bounded; text read again after a table is not.
        if (frames_.size() > kMaxNestedInsertions || text.size() > insertBudget_ - inserted_)
            return false;
        inserted_ += text.size();
    }
    frames_.push_back(Frame{std::move(text), 0});
    return true;
}

void Reader::startKeeping(std::string prefix) {
    dropSpent();
    keeping_ = true;
    // Every frame present now is kept, including a partly read insertion.
    keepLevel_ = frames_.size();
    kept_ = std::move(prefix);
}

std::string Reader::stopKeeping() {
    keeping_ = false;
    keepLevel_ = 0;
    return std::move(kept_);
}

} // namespace orv::outgoing::rtf
