// The reading loop over the groups of the rich text and the control words that change the format or
// the paragraph.
#include "outgoing/rtf2html/converter.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace orv::outgoing::rtf {

namespace {
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool isLetter(int c) {
    return isLower(c) || (c >= 'A' && c <= 'Z');
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool startsWith(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Destinations whose whole group is stepped over.
bool skippedDestination(const std::string &n) {
    static const std::unordered_set<std::string_view> names = {
        "bkmkstart",    "bkmkend",      "filetbl",   "footer",  "footerf",   "footerl",
        "footerr",      "footnote",     "header",    "headerf", "headerl",   "headerr",
        "info",         "levelnumbers", "leveltext", "list",    "listlevel", "listname",
        "nonesttables", "pict",         "pntext",    "revtbl",  "sp",        "template"};
    return names.count(n) != 0;
}
} // namespace

Converter::Converter(const Rtf2HtmlOptions &options, std::ostream &out)
    : opt_(options), writer_(out, options.optimize) {
    tocStyle_.fill(-1);
    headingStyle_.fill(-1);
    if (opt_.optimize)
        for (const char *size : {"-2", "-1", "+0", "+1", "+2", "+3", "+4"})
            writer_.addPattern(std::string("<FONT SIZE=") + size + "></FONT>");
}

void Converter::writeHead(const std::string &title, const std::string &bgColor) {
    writer_.writeLine("<HTML>");
    writer_.writeLine("<HEAD>");
    writer_.writeLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
    // the caller's title goes in as given, markup and entities included
    if (!title.empty())
        writer_.writeLine("<TITLE>" + title + "</TITLE>");
    writer_.writeLine("</HEAD>");
    writer_.writeLine("<BODY TEXT=\"#000000\" BGCOLOR=\"" +
                      (bgColor.empty() ? std::string("#FFFFFF") : bgColor) +
                      "\" LINK=\"#3333FF\" VLINK=\"#999999\" ALINK=\"#FF0000\">");
}

// ---- output ----

void Converter::emit(std::string_view piece) {
    if (capturing_)
        capture_ += piece;
    else if (table_ == TableState::InRow || table_ == TableState::AfterRow)
        cellBuf_ += piece;
    else
        writer_.write(piece);
}

void Converter::pushTag(std::string open, std::string close) {
    emit(open);
    tags_.emplace_back(std::move(open), std::move(close));
}

std::string Converter::closeAllTags() {
    std::string closing;
    for (auto it = tags_.rbegin(); it != tags_.rend(); ++it)
        closing += startsWith(it->second, "</FONT") ? std::string("</FONT>") : it->second;
    tags_.clear();
    return closing;
}

std::string Converter::closeLists() {
    std::string s = closeListsTo(0);
    for (; par_.ulDepth > 0; --par_.ulDepth)
        s += "</UL>";
    par_.begun = par_.inList = false;
    return s;
}

std::string Converter::closeAlignment() {
    const int open = par_.alignOpen;
    par_.alignOpen = 0;
    return open == 1 ? "</CENTER>" : open == 2 ? "</DIV>" : "";
}

void Converter::closeContentsLink() {
    if (par_.linkOpen) {
        emit("</A>");
        par_.linkOpen = false;
    }
}

// ---- reading ----

// A control word: its letters (lower case, though newer writers put capitals inside: \mmathPr,
// \clwWidth), then its number (an optional "-" and digits), which ends at the first other character;
// a space after it belongs to the word.
Word Converter::readWord() {
    Word w;
    while (isLetter(in_->peek()))
        w.name += static_cast<char>(in_->get());
    if (in_->peek() == '-')
        w.param += static_cast<char>(in_->get());
    while (isDigit(in_->peek()))
        w.param += static_cast<char>(in_->get());
    if (in_->peek() == ' ') {
        in_->get();
        w.spaceEnded = true;
    }
    return w;
}

bool Converter::skipGroupRest() {
    size_t depth = 0;
    for (;;) {
        int c = in_->get();
        if (c < 0)
            return false;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0)
                return true;
            --depth;
        } else if (c == '\\') {
            int n = in_->peek();
            if (n == '{' || n == '}' || n == '\\') {
                in_->get();
            } else if (isLower(n)) {
                Word w = readWord();
                if (w.name == "bin") {
                    long long bytes = numberOr(w.param, 0, 18);
                    if (bytes > 0)
                        in_->skip(static_cast<unsigned long long>(bytes));
                }
            }
        }
    }
}

void Converter::processGroup(Reader &in) {
    in_ = &in;
    for (;;) {
        while (!stop_) {
            int c = in.get();
            if (c < 0)
                break;
            if (c == '{') {
                closeContentsLink();
                openGroup();
            } else if (c == '}') {
                closeContentsLink();
                groupEnded();
            } else if (c == '\\') {
                backslash();
            } else if (!isLineEnd(c) && !skipping()) {
                plainChar(c);
            }
            if (!isLineEnd(c))
                groupStart_ = c == '{';
        }
        if (stop_ || table_ == TableState::None)
            break;
        leaveTable(true, false); // the input ended inside a table: what was kept is read again
    }
}

void Converter::openGroup() {
    // a brace ends the fallback of a Unicode escape and a two-byte character cut short
    par_.skip = 0;
    par_.lead = -1;
    if (table_ != TableState::None) {
        if (tableDepth_ < kTableSavedDepth)
            tableGroups_.push_back(Saved{par_.fmt, par_.uc});
        ++tableDepth_;
        return;
    }
    if (depth_ < kMaxSavedDepth)
        groups_.push_back(Saved{par_.fmt, par_.uc});
    ++depth_;
}

void Converter::groupEnded() {
    groupEndedHere();
    if (capturing_ && depth_ < captureDepth_)
        endMarker();
}

void Converter::startMarker() {
    capturing_ = true;
    capture_.clear();
    captureDepth_ = depth_;
    // no alignment tag inside the marker: the paragraph's first text opens it
    capturedNewParagraph_ = par_.newParagraph;
    par_.newParagraph = false;
}

void Converter::endMarker() {
    if (!capturing_)
        return;
    capture_ += closeAllTags(); // the marker closes what it opened
    capturing_ = false;
    par_.listMarker = std::move(capture_);
    capture_.clear();
    par_.formatChanged = true;
    par_.newParagraph = par_.newParagraph || capturedNewParagraph_;
}

void Converter::groupEndedHere() {
    par_.skip = 0;
    par_.lead = -1;
    std::vector<Saved> *saved = &groups_;
    if (table_ != TableState::None) {
        if (tableDepth_ == 0) {
            // the group holding the table ends: so does the table
            leaveTable(true, true);
            return;
        }
        --tableDepth_;
        if (tableDepth_ >= tableGroups_.size())
            return;
        saved = &tableGroups_;
    } else {
        if (depth_ == 0) {
            stop_ = true;
            return;
        }
        --depth_;
        if (depth_ >= groups_.size())
            return;
    }
    Saved before = std::move(saved->back());
    saved->pop_back();
    par_.uc = before.uc;
    if (!before.fmt.looksLike(par_.fmt)) {
        emit(closeAllTags());
        par_.formatChanged = true;
    }
    par_.fmt = std::move(before.fmt);
}

void Converter::backslash() {
    int n = in_->peek();
    if (n < 0)
        return;
    if (n == '\\' || n == '{' || n == '}') {
        in_->get();
        if (skipping())
            return;
        if (par_.lead >= 0)
            textByte(n); // the trail byte of a two-byte character
        else
            outText(Token::Char, n);
    } else if (n == '~') {
        in_->get();
        if (!skipping())
            outText(Token::Nbsp);
    } else if (n == '_') {
        in_->get();
        if (!skipping())
            outText(Token::Char, '-');
    } else if (n == '\'') {
        in_->get();
        if (int code = in_->hexCode(); code >= 0 && !skipping())
            textByte(code);
    } else if (isLineEnd(n)) {
        // a backslash ending a line is a paragraph end
        in_->get();
        if (!skipping()) {
            Word par;
            par.name = "par";
            controlWord(par);
        }
    } else if (n == '*') {
        in_->get();
        Word w;
        if (in_->peek() == '\\' && isLower(in_->peek(1))) {
            in_->get();
            w = readWord();
        }
        if (w.name == "pn") {
            readNumbering();
            return;
        }
        if (w.name == "listtable" || w.name == "listoverridetable") {
            controlWord(w);
            return;
        }
        // read as any group: the Unicode form of a text, and a shape (its properties are skipped,
        // the text of a text box is read; the drawing that stands for it in older readers is skipped)
        if (w.name == "ud" || w.name == "shpinst")
            return;
        if (startsWith(w.name, "bkmk") && !par_.bookmarkPar) {
            emit("<P>");
            par_.bookmarkPar = true;
        }
        const bool nestedRow = w.name == "nesttableprops";
        if (skipGroupRest())
            groupEnded();
        if (nestedRow) // the end of a row of a table inside a cell
            controlWord(Word{"par", "", false});
    } else if (isLower(n)) {
        Word w = readWord();
        if (!skipping())
            controlWord(w);
    } else {
        in_->get();
        skipping();
    }
}

bool Converter::skipping() {
    if (par_.skip <= 0)
        return false;
    --par_.skip;
    return true;
}

void Converter::plainChar(int c) {
    // raw 8-bit bytes are text in the current code page as much as coded ones
    if (c >= 0x80 || par_.lead >= 0)
        textByte(c);
    else
        outText(Token::Char, c);
}

void Converter::controlWord(const Word &w) {
    par_.lead = -1;
    if (table_ != TableState::None && tableWord(w))
        return;
    const std::string &n = w.name;
    if (n == "fonttbl") {
        readFontTable();
    } else if (n == "colortbl") {
        readColourTable();
    } else if (n == "stylesheet") {
        readStyleSheet();
    } else if (n == "listtable") {
        readListTable();
    } else if (n == "listoverridetable") {
        readListOverrideTable();
    } else if (n == "s") {
        applyStyle(w);
    } else if (n == "trowd" || n == "intbl") {
        enterTable();
    } else if (n == "listtext" && groupStart_ && table_ == TableState::None && !capturing_) {
        startMarker();
    } else if (n == "upr") {
        // the text's ANSI form, followed by its Unicode form in an "ud" group
        while (in_->peek() == ' ' || isLineEnd(in_->peek()))
            in_->get();
        if (in_->peek() == '{' && !in_->lookingAt("{\\*\\ud")) {
            in_->get();
            skipGroupRest();
        }
    } else if (skippedDestination(n)) {
        bool closed = skipGroupRest();
        if (n == "pict")
            outText(Token::Picture);
        if (closed)
            groupEnded();
    } else {
        closeContentsLink();
        applyFormatWord(w);
    }
}

void Converter::applyFormatWord(const Word &w) {
    const std::string &n = w.name;
    const bool on = w.param.empty() || numberOr(w.param, 0) != 0;
    auto set = [this](bool &field, bool value, bool marksChange) {
        if (field != value) {
            field = value;
            if (marksChange)
                par_.formatChanged = true;
        }
    };
    // the Unicode escapes first: text outside Latin-1 is made of little else
    if (n == "u") {
        unicodeWord(w);
    } else if (n == "uc") {
        par_.uc = static_cast<int>(std::clamp<long long>(numberOr(w.param, 1), 0, 16));
    } else if (n == "plain") {
        par_.fmt.resetText();
        par_.formatChanged = true;
        emit(closeAllTags());
    } else if (n == "pard" || n == "sectd") {
        par_.fmt.resetPar();
        // the reset inside a list marker group is for the marker's own look: the paragraph it
        // belongs to keeps its levels
        if (!capturing_)
            resetParagraph();
    } else if (n == "v") {
        par_.fmt.hidden = on;
    } else if (n == "caps") {
        par_.fmt.caps = on;
    } else if (n == "b") {
        set(par_.fmt.bold, on, true);
    } else if (n == "i") {
        set(par_.fmt.italic, on, true);
    } else if (n == "ul") {
        set(par_.fmt.underline, on, true);
    } else if (n == "uld" || n == "uldash" || n == "uldashd" || n == "uldashdd" || n == "uldb" ||
               n == "ulth" || n == "ulwave") {
        set(par_.fmt.underline, true, true);
    } else if (n == "ulnone") {
        set(par_.fmt.underline, false, true);
    } else if (n == "super" || startsWith(n, "up")) {
        set(par_.fmt.superscript, true, true);
    } else if (n == "sub" || startsWith(n, "dn")) {
        set(par_.fmt.subscript, true, true);
    } else if (n == "nosupersub") {
        set(par_.fmt.superscript, false, true);
        set(par_.fmt.subscript, false, true);
    } else if (n == "strike" || n == "strikedl") {
        set(par_.fmt.strike, on, true);
    } else if (n == "qc") {
        par_.fmt.centre = true;
    } else if (n == "qr") {
        par_.fmt.right = true;
    } else if (n == "tab") {
        outText(Token::Tab);
    } else if (n == "emdash") {
        outText(Token::EmDash);
    } else if (n == "endash") {
        outText(Token::EnDash);
    } else if (n == "emspace") {
        outText(Token::EmSpace);
    } else if (n == "enspace") {
        outText(Token::EnSpace);
    } else if (n == "lquote" || n == "rquote") {
        outText(Token::Quote);
    } else if (n == "ldblquote" || n == "rdblquote") {
        outText(Token::DblQuote);
    } else if (n == "par" || n == "sect") {
        paragraphEnd();
    } else if (n == "bullet") {
        outText(Token::Text, 0, "\xE2\x80\xA2");
    } else if (n == "nestrow") { // a row of a table inside a cell ends: a line of its own
        controlWord(Word{"par", "", false});
    } else if (n == "nestcell") {
        outText(Token::Char, ' '); // cells of a table inside a cell, side by side
    } else if (n == "line") {
        emit("<BR>");
    } else if (n == "page") {
        emit("<BR><HR><BR>");
    } else if (n == "fi" || n == "li") {
        indentWord(w);
    } else if (n == "ls") {
        par_.ls = numberOr(w.param, 0);
    } else if (n == "ilvl") {
        par_.ilvl = static_cast<int>(std::clamp<long long>(numberOr(w.param, 0), 0, 8));
    } else if (n == "f") {
        par_.fmt.charFont = static_cast<int>(numberOr(w.param, 0));
        if (!opt_.noFonts) {
            int font = static_cast<int>(numberOr(w.param, 0));
            if (font != par_.fmt.font) {
                par_.fmt.font = font;
                par_.formatChanged = true;
            }
        }
    } else if (n == "fs") {
        const long long halfPoints = numberOr(w.param, 0);
        const int size = static_cast<int>(halfPoints / 2);
        // the largest size writers offer is 1638 points
        const int exact = opt_.pointSizes ? static_cast<int>(std::clamp<long long>(halfPoints, 1, 3276)) : -1;
        if (size != par_.fmt.size || exact != par_.fmt.halfPoints) {
            par_.fmt.size = size;
            par_.fmt.halfPoints = exact;
            par_.formatChanged = true;
        }
    } else if (n == "cf") {
        long long index = numberOr(w.param, 0) - 1;
        std::string colour = "none";
        if (!colours_.empty() && index >= 0)
            colour = index >= static_cast<long long>(colours_.size()) ? colours_.back() : colours_[index];
        if (colour != par_.fmt.colour) {
            par_.fmt.colour = std::move(colour);
            par_.formatChanged = true;
        }
    } else if (n == "ansicpg") {
        const long long page = numberOr(w.param, 0);
        if (page > 0 && page < 100000 && CodePages::known(static_cast<int>(page)))
            ansiCodePage_ = static_cast<int>(page);
    } else if (n == "mac") {
        ansiCodePage_ = 10000;
    } else if (n == "pc") {
        ansiCodePage_ = 437;
    } else if (n == "pca") {
        ansiCodePage_ = 850;
    } else if (n == "deff") {
        defaultFont_ = static_cast<int>(numberOr(w.param, 0));
    }
}

// ---- closing part ----

void Converter::closeOpenTags() {
    if (capturing_ || !par_.listMarker.empty()) { // a marker cut off by the end of the input
        endMarker();
        writer_.write(par_.listMarker);
        par_.listMarker.clear();
    }
    // the alignment tag that was opened, whatever the format says by now
    writer_.write(closeAllTags() + closeAlignment());
}

void Converter::closeListsAtEnd() {
    writer_.write(closeLists());
}

void Converter::finishFile() {
    writer_.flushBuffer();
    writer_.writeLine("</BODY>");
    writer_.writeLine("</HTML>");
}

} // namespace orv::outgoing::rtf
