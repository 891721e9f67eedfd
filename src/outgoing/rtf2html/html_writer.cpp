// Buffered output with tag-pair clean-up, line cutting and automatic links.
#include "outgoing/rtf2html/html_writer.h"

#include "outgoing/rtf2html/code_pages.h"

#include <algorithm>

namespace orv::outgoing::rtf {

namespace {
// A buffer that cannot be cut by the usual rules is written as a line once it grows past this, so
// searching it again on every piece stays cheap.
constexpr size_t kMaxPending = 8192;
// A buffer kept uncleaned (its pairs cancel out) is replaced by its cleaned text past this length:
// otherwise a stream of pairs that cancel, with no line end, would be cleaned whole on every piece.
constexpr size_t kMaxUncleaned = 256;
// The longest fixed clean-up pattern ("<DIV ALIGN=right></DIV>") and the colour pair.
constexpr size_t kLongestFixedPattern = 29;

const char *const kFormatPairs[] = {"<B></B>",
                                    "<I></I>",
                                    "<U></U>",
                                    "</B><B>",
                                    "</I><I>",
                                    "</U><U>",
                                    "<SUP></SUP>",
                                    "<SUB></SUB>",
                                    "<S></S>",
                                    "</SUP><SUP>",
                                    "</SUB><SUB>",
                                    "</S><S>",
                                    "<CENTER></CENTER>",
                                    "</CENTER><CENTER>",
                                    "<DIV ALIGN=right></DIV>",
                                    "</DIV><DIV ALIGN=right>"};
const char *const kListPairs[] = {"<UL></UL>", "</UL><UL>"};

// Removes every occurrence, scanning left to right without rescanning what a removal joins;
// `first` is lowered to the position of the first removal.
bool removeAll(std::string &text, std::string_view pattern, size_t &first) {
    size_t at = text.find(pattern);
    if (at == std::string::npos)
        return false;
    first = std::min(first, at);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        from = at + pattern.size();
        at = text.find(pattern, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
    return true;
}

// Removes every `<FONT COLOR="#xxxxxx"></FONT>` whose colour is registered, in one scan.
bool removeColourPairs(std::string &text, const std::unordered_set<std::string> &colours, size_t &first) {
    static const std::string head = "<FONT COLOR=\"", tail = "\"></FONT>";
    const size_t pairLength = head.size() + 7 + tail.size();
    size_t at = text.find(head);
    if (at == std::string::npos)
        return false;
    std::string out;
    size_t from = 0;
    bool changed = false;
    while (at != std::string::npos) {
        if (at + pairLength <= text.size() && text.compare(at + head.size() + 7, tail.size(), tail) == 0 &&
            colours.count(text.substr(at + head.size(), 7))) {
            out.append(text, from, at - from);
            from = at + pairLength;
            first = std::min(first, at);
            changed = true;
            at = text.find(head, from);
        } else {
            at = text.find(head, at + 1);
        }
    }
    if (changed) {
        out.append(text, from, std::string::npos);
        text.swap(out);
    }
    return changed;
}

// Where a line end can go in a text without showing as a space: the last blank of the text (which
// the line end replaces), else the last blank inside a tag outside its quoted values, else before
// the last tag's ">". npos when there is none of these.
struct Cut {
    size_t at = std::string::npos;
    bool replacesBlank = false;
};
Cut invisibleCut(std::string_view text) {
    size_t textBlank = std::string::npos, tagBlank = std::string::npos, tagEnd = std::string::npos;
    // A text that was cut inside a tag goes on inside it: text has its ">" escaped, so a ">" before
    // any "<" ends a tag begun on the line before (never inside a quoted value: no cut goes there).
    const size_t firstOpen = text.find('<'), firstClose = text.find('>');
    bool inTag = firstClose < firstOpen, inQuote = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inTag) {
            if (c == '<')
                inTag = true;
            else if (c == ' ' && i > 0)
                textBlank = i;
        } else if (inQuote) {
            inQuote = c != '"';
        } else if (c == '"') {
            inQuote = true;
        } else if (c == '>') {
            inTag = false;
            tagEnd = i;
        } else if (c == ' ' && i > 0) {
            tagBlank = i;
        }
    }
    if (textBlank != std::string::npos)
        return {textBlank, true};
    if (tagBlank != std::string::npos)
        return {tagBlank, true};
    if (tagEnd != std::string::npos && tagEnd > 0)
        return {tagEnd, false};
    return {};
}
} // namespace

std::string AutoLink(std::string_view line) {
    size_t at = line.find("http://");
    if (at == std::string_view::npos)
        return std::string(line);
    std::string out;
    size_t from = 0;
    while (at != std::string_view::npos) {
        out.append(line.substr(from, at - from));
        size_t end = line.find_first_of(" ,<", at);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view address = line.substr(at, end - at);
        out += "<A HREF=\"";
        out += address;
        out += "\">";
        out += address;
        out += "</A>";
        from = end;
        at = line.find("http://", from);
    }
    out.append(line.substr(from));
    return out;
}

void HtmlWriter::addPattern(const std::string &pattern) {
    if (patternSet_.insert(pattern).second) {
        patterns_.push_back(pattern);
        longestPattern_ = std::max(longestPattern_, pattern.size());
    }
}

void HtmlWriter::addColourPattern(const std::string &colour) {
    if (colour.size() == 7)
        colours_.insert(colour);
}

std::string HtmlWriter::clean(std::string text) const {
    size_t first = std::string::npos;
    cleanTracked(text, first);
    return text;
}

void HtmlWriter::cleanTracked(std::string &text, size_t &first) const {
    for (bool changed = true; changed;) {
        changed = false;
        // every pattern is a pair of adjacent tags
        if (text.find("><") == std::string::npos)
            break;
        if (optimize_)
            for (const char *p : kFormatPairs)
                changed |= removeAll(text, p, first);
        for (const char *p : kListPairs)
            changed |= removeAll(text, p, first);
        if (optimize_) {
            for (const auto &p : patterns_)
                changed |= removeAll(text, p, first);
            if (!colours_.empty())
                changed |= removeColourPairs(text, colours_, first);
        }
    }
}

std::string HtmlWriter::cleanAppended(std::string_view piece) const {
    // The buffer holds no pattern. Cleaning only its tail with the piece gives the same text as
    // cleaning the whole, as long as nothing within a pattern's length of the tail's start was
    // removed: a pattern reaching into the untouched part would have been in the buffer already.
    const size_t longest = std::max(longestPattern_, kLongestFixedPattern);
    if (bufClean_ && buf_.size() > 2 * longest) {
        const size_t start = buf_.size() - 2 * longest;
        std::string tail = buf_.substr(start);
        tail += piece;
        size_t first = std::string::npos;
        cleanTracked(tail, first);
        if (first == std::string::npos || first >= longest)
            return buf_.substr(0, start) + tail;
    }
    std::string all = buf_;
    all += piece;
    return clean(std::move(all));
}

// The buffer keeps its uncleaned text, unless that has grown long with pairs that cancel out.
void HtmlWriter::keepUncleaned(std::string cleaned) {
    if (buf_.size() > kMaxUncleaned) {
        buf_ = std::move(cleaned);
        bufClean_ = true;
    } else {
        bufClean_ = cleaned.size() == buf_.size();
    }
}

// Every line leaves as valid UTF-8, whatever bytes a raw piece (a title, a font name) brought in.
void HtmlWriter::emitLine(std::string_view line) {
    std::string linked = AutoLink(line);
    if (!isValidUtf8(linked))
        linked = validUtf8(linked);
    out_.write(linked.data(), static_cast<std::streamsize>(linked.size()));
    out_.put('\n');
}

void HtmlWriter::emitText(std::string_view text) {
    std::string linked = AutoLink(text);
    if (!isValidUtf8(linked))
        linked = validUtf8(linked);
    out_.write(linked.data(), static_cast<std::streamsize>(linked.size()));
}

void HtmlWriter::writeLine(std::string_view line) {
    if (!isValidUtf8(line)) {
        writeLine(validUtf8(line));
        return;
    }
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.put('\n');
}

void HtmlWriter::flushBuffer() {
    writeLine(buf_);
    buf_.clear();
    bufClean_ = true;
}

void HtmlWriter::write(std::string_view piece) {
    if (piece.empty())
        return;
    if (piece.find('>') == std::string_view::npos) {
        // Without a ">" the piece can neither complete a pattern nor a cut point, and the buffer
        // cannot end with a tag: only the length decides whether the cleaned text is kept.
        if (bufClean_ || buf_.size() + piece.size() <= 100) {
            buf_ += piece;
            return;
        }
        std::string cleaned = clean(buf_);
        cleaned += piece;
        buf_ += piece;
        if (cleaned.size() > 100) {
            buf_ = std::move(cleaned);
            bufClean_ = true;
        } else {
            keepUncleaned(std::move(cleaned));
        }
        return;
    }
    std::string cleaned = cleanAppended(piece);
    buf_ += piece;
    if (cleaned.find("<P>") == std::string::npos && cleaned.find("<BR>") == std::string::npos &&
        cleaned.size() <= 100) {
        keepUncleaned(std::move(cleaned));
        return;
    }
    size_t from = 0;
    for (;;) {
        size_t at = cleaned.find("<P>", from), end;
        if (at != std::string::npos) {
            end = at + 3;
        } else {
            at = cleaned.find("<BR>", from);
            if (at == std::string::npos)
                break;
            end = at + 4;
        }
        emitLine(std::string_view(cleaned).substr(from, end - from));
        from = end;
    }
    std::string rest = cleaned.substr(from);
    if ((rest.size() > 100 && rest.back() == '>' && rest[rest.size() - 2] != 'L' &&
         rest[rest.size() - 2] != 'A') ||
        rest.size() > kMaxPending) {
        // the line end goes where it shows as nothing more than the text already has
        const Cut cut = invisibleCut(rest);
        if (cut.at != std::string::npos) {
            emitLine(std::string_view(rest).substr(0, cut.at));
            rest.erase(0, cut.at + (cut.replacesBlank ? 1 : 0));
        } else if (rest.size() > kMaxPending) {
            // nowhere to end the line: written on without a line end
            emitText(rest);
            rest.clear();
        }
    }
    buf_ = std::move(rest);
    bufClean_ = true;
}

} // namespace orv::outgoing::rtf
