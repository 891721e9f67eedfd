// The reading loop over the groups of the rich text, the control words that change the format or
// the paragraph, and the text output with its tags, entities and links.
#include "outgoing/rtf2html/converter.h"

namespace orv::outgoing::rtf {

namespace {
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool isLetter(int c) {
    return isLower(c) || (c >= 'A' && c <= 'Z');
}
bool isWordChar(int c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-';
}
bool startsWith(const std::string &s, const char *prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Destinations whose whole group is stepped over.
bool skippedDestination(const std::string &n) {
    static const char *const names[] = {
        "bkmkstart",         "bkmkend",   "filetbl",      "footer",    "footerf", "footnote",  "header",
        "headerf",           "info",      "levelnumbers", "leveltext", "list",    "listlevel", "listname",
        "listoverridetable", "listtable", "pict",         "pntext",    "revtbl",  "sp",        "template"};
    for (const char *name : names)
        if (n == name)
            return true;
    return false;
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
    if (!title.empty()) {
        // the caller's title goes in as given, markup and entities included
        writer_.writeLine("<HEAD>");
        writer_.writeLine("<TITLE>" + title + "</TITLE>");
        writer_.writeLine("</HEAD>");
    }
    writer_.writeLine("<BODY TEXT=\"#000000\" BGCOLOR=\"" +
                      (bgColor.empty() ? std::string("#FFFFFF") : bgColor) +
                      "\" LINK=\"#3333FF\" VLINK=\"#999999\" ALINK=\"#FF0000\">");
}

// ---- output ----

void Converter::emit(std::string_view piece) {
    if (table_ == TableState::InRow || table_ == TableState::AfterRow)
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
    std::string s;
    if (par_.inBullets && !par_.itemPending)
        s += "</LI>";
    for (; par_.ulDepth > 0; --par_.ulDepth)
        s += "</UL>";
    par_.inBullets = par_.itemPending = false;
    return s;
}

void Converter::closeContentsLink() {
    if (par_.linkOpen) {
        emit("</A>");
        par_.linkOpen = false;
    }
}

void Converter::outText(Token kind, int ch, std::string_view raw) {
    if (kind != Token::Raw)
        beginItemText();
    if ((kind == Token::Char || kind == Token::Code) && ch == 0)
        return;
    const bool changed = par_.formatChanged, paragraph = par_.newParagraph;
    if (changed)
        emit(closeAllTags());
    if (paragraph) {
        if (par_.fmt.centre)
            emit("<CENTER>");
        else if (par_.fmt.right)
            emit("<DIV ALIGN=right>");
    }
    if (changed || paragraph) {
        if (par_.fmt.bold)
            pushTag("<B>", "</B>");
        if (par_.fmt.italic)
            pushTag("<I>", "</I>");
        if (par_.fmt.underline)
            pushTag("<U>", "</U>");
        if (par_.fmt.subscript)
            pushTag("<SUB>", "</SUB>");
        if (par_.fmt.superscript)
            pushTag("<SUP>", "</SUP>");
        if (par_.fmt.strike)
            pushTag("<S>", "</S>");
        if (par_.fmt.colour != "none")
            pushTag("<FONT COLOR=\"" + par_.fmt.colour + "\">", "</FONT>");
        if (par_.fmt.font != -1)
            pushTag("<FONT FACE=\"" + fontName(par_.fmt.font) + "\">", "</FONT>");
        if (par_.fmt.size != -1)
            pushTag(sizeTag(par_.fmt.size), "</FONT>");
        par_.formatChanged = par_.newParagraph = false;
    }
    if (par_.contentsLevel != 0 && par_.linkPending) {
        long k = ++par_.tocCount[par_.contentsLevel];
        emit("<A HREF=\"#" + std::to_string(par_.contentsLevel) + "-" + std::to_string(k) + "\">");
        par_.linkOpen = true;
        par_.linkPending = false;
    }
    const int anchor = par_.anchorLevel;
    if (anchor != 0) {
        long k = ++par_.headingCount[anchor];
        emit("<A NAME=\"" + std::to_string(anchor) + "-" + std::to_string(k) + "\">");
    }
    writeTextItself(kind, ch, raw);
    if (anchor != 0) {
        emit("</A>");
        par_.anchorLevel = 0;
    }
}

void Converter::writeTextItself(Token kind, int ch, std::string_view raw) {
    if (par_.fmt.hidden)
        return;
    switch (kind) {
    case Token::Char:
        if (ch == '<')
            emit("&lt;");
        else if (ch == '>')
            emit("&gt;");
        else if (ch == '&')
            emit("&amp;");
        else {
            char c = static_cast<char>(par_.fmt.caps && isLower(ch) ? ch - 'a' + 'A' : ch);
            emit(std::string_view(&c, 1));
        }
        break;
    case Token::Code:
        switch (ch) {
        case 0xc4:
            emit("&Auml;");
            break;
        case 0xd6:
            emit("&Ouml;");
            break;
        case 0xdc:
            emit("&Uuml;");
            break;
        case 0xe4:
            emit(par_.fmt.caps ? "&Auml;" : "&auml;");
            break;
        case 0xf6:
            emit(par_.fmt.caps ? "&Ouml;" : "&ouml;");
            break;
        case 0xfc:
            emit(par_.fmt.caps ? "&Uuml;" : "&uuml;");
            break;
        case 0xdf:
            emit("&szlig;");
            break;
        case 0xb7:
            emit("&middot;");
            break;
        // a coded markup character stays text
        case '<':
            emit("&lt;");
            break;
        case '>':
            emit("&gt;");
            break;
        case '&':
            emit("&amp;");
            break;
        default:
            emit(codeChar(static_cast<unsigned char>(ch)));
        }
        break;
    case Token::Picture:
        emit("<P>[*** picture ***]<P>");
        break;
    case Token::Raw:
        emit(raw);
        break;
    case Token::Tab:
        emit("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
        break;
    case Token::Quote:
        emit("'");
        break;
    case Token::DblQuote:
        emit("\"");
        break;
    case Token::EmSpace:
        emit("&nbsp;&nbsp;");
        break;
    case Token::EnSpace:
    case Token::Nbsp:
        emit("&nbsp;");
        break;
    case Token::EmDash:
        emit("--");
        break;
    case Token::EnDash:
        emit("-");
        break;
    }
}

// ---- reading ----

Word Converter::readWord() {
    std::string all;
    while (isWordChar(in_->peek()))
        all += static_cast<char>(in_->get());
    Word w;
    size_t letters = 0;
    while (letters < all.size() && isLetter(all[letters]))
        ++letters;
    w.name = all.substr(0, letters);
    w.param = all.substr(letters);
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
            } else if (!isLineEnd(c)) {
                plainChar(c);
            }
        }
        if (stop_ || table_ == TableState::None)
            break;
        leaveTable(true, false); // the input ended inside a table: what was kept is read again
    }
}

void Converter::openGroup() {
    if (table_ != TableState::None) {
        if (tableDepth_ < kTableSavedDepth)
            tableGroups_.push_back(par_.fmt);
        ++tableDepth_;
        return;
    }
    if (depth_ < kMaxSavedDepth)
        groups_.push_back(par_.fmt);
    ++depth_;
}

void Converter::groupEnded() {
    std::vector<Format> *saved = &groups_;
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
    Format before = std::move(saved->back());
    saved->pop_back();
    if (!(before == par_.fmt)) {
        emit(closeAllTags());
        par_.formatChanged = true;
        par_.fmt = std::move(before);
    }
}

void Converter::backslash() {
    int n = in_->peek();
    if (n < 0)
        return;
    if (n == '\\' || n == '{' || n == '}') {
        in_->get();
        outText(Token::Char, n);
    } else if (n == '~') {
        in_->get();
        outText(Token::Nbsp);
    } else if (n == '_') {
        in_->get();
        outText(Token::Char, '-');
    } else if (n == '\'') {
        in_->get();
        if (int code = in_->hexCode(); code >= 0)
            outText(Token::Code, code);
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
        if (startsWith(w.name, "bkmk") && !par_.bookmarkPar) {
            emit("<P>");
            par_.bookmarkPar = true;
        }
        if (skipGroupRest())
            groupEnded();
    } else if (isLower(n)) {
        controlWord(readWord());
    } else {
        in_->get();
    }
}

void Converter::plainChar(int c) {
    outText(Token::Char, c);
}

// Coded and escaped characters and the special-character words start a paragraph's text as well
// as plain ones do: else an item beginning with an umlaut would get its bullet after the first
// letter, and a numbered paragraph beginning with one would lose its number.
void Converter::beginItemText() {
    if (par_.itemPending) {
        emit("<LI type=disc>");
        par_.itemPending = false;
    }
    if (par_.numbered && par_.newParagraph && !par_.numberWaiting.empty()) {
        std::string text = std::move(par_.numberWaiting);
        par_.numberWaiting.clear();
        outText(Token::Raw, 0, text);
    }
}

void Converter::controlWord(const Word &w) {
    if (table_ != TableState::None && tableWord(w))
        return;
    const std::string &n = w.name;
    if (n == "fonttbl") {
        readFontTable();
    } else if (n == "colortbl") {
        readColourTable(w.spaceEnded);
    } else if (n == "stylesheet") {
        readStyleSheet();
    } else if (n == "s") {
        applyStyle(w);
    } else if (n == "trowd") {
        enterTable();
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
    if (n == "plain") {
        par_.fmt.resetText();
        par_.formatChanged = true;
        emit(closeAllTags());
    } else if (n == "pard" || n == "sectd") {
        par_.fmt.resetPar();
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
    } else if (n == "line") {
        emit("<BR>");
    } else if (n == "page") {
        emit("<BR><HR><BR>");
    } else if (n == "fi" || n == "li") {
        indentWord(w);
    } else if (n == "f") {
        if (!opt_.noFonts) {
            int font = static_cast<int>(numberOr(w.param, 0));
            if (font != par_.fmt.font) {
                par_.fmt.font = font;
                par_.formatChanged = true;
            }
        }
    } else if (n == "fs") {
        int size = static_cast<int>(numberOr(w.param, 0) / 2);
        if (size != par_.fmt.size) {
            par_.fmt.size = size;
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
    }
}

// ---- closing part ----

void Converter::closeOpenTags() {
    std::string s = closeAllTags();
    const Format &top = groups_.empty() ? par_.fmt : groups_.front();
    if (top.right)
        s += "</DIV>";
    if (top.centre)
        s += "</CENTER>";
    writer_.write(s);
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
