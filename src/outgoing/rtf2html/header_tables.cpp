// The tables at the head of the rich text: fonts, colours and the style sheet (with base styles
// merged and the contents and heading levels found), and the use of a style in the text.
#include "outgoing/rtf2html/converter.h"

#include <cstdio>

namespace orv::outgoing::rtf {

namespace {
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}

void removeEvery(std::string &text, const std::string &what) {
    // The search resumes at the removal point, so text that a removal joins together is searched
    // again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// Removes each `what` together with what follows it up to the next backslash or space.
void removeWithValue(std::string &text, const std::string &what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        // The search starts after the word's own backslash. The erase stops before the next
        // backslash or space, and that space is kept. For example, "\sb120\b" becomes "\b".
        size_t end = text.find_first_of("\\ ", at + 1);
        text.erase(at, (end == std::string::npos ? text.size() : end) - at);
    }
}

// The control words of a style that say nothing about how its text looks.
std::string withoutLayoutWords(std::string words) {
    // Each longer word is removed before any shorter word that is its prefix, so "\widctlpar" goes
    // before "\widctl" can leave "par" behind.
    for (const char *w : {"widctlpar", "adjustright", "nowidctlpar", "keepn", "cgrid", "widctl"})
        removeEvery(words, std::string("\\") + w);
    // The order matters because removal matches by prefix. "\sbasedon" must go before "\sb",
    // "\slmult" before "\sl", and "\expndtw" before "\expnd", or the shorter word would cut the
    // longer one and leave its tail.
    for (const char *w : {"sbasedon", "snext", "sa", "sb", "lang", "slmult", "sl", "outlinelevel", "kerning",
                          "expndtw", "expnd", "tx"})
        removeWithValue(words, std::string("\\") + w);
    return words;
}

// Calls f(start, end, name) for each control word of a text made of control words.
template <class F> void eachWord(const std::string &text, F f) {
    size_t i = 0;
    while ((i = text.find('\\', i)) != std::string::npos) {
        size_t j = i + 1;
        while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z')))
            ++j;
        size_t nameEnd = j;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '-'))
            ++j;
        // The name is the run of letters, and the parameter runs on to the end of the digits and
        // minus signs. For example, "\fi-360\li720" gives (0,7,"fi") and then (7,13,"li").
        f(i, j, std::string_view(text).substr(i + 1, nameEnd - i - 1));
        i = j > i + 1 ? j : i + 1;
    }
}

bool hasWord(const std::string &text, std::string_view name) {
    bool found = false;
    // Names are compared whole, so "fi" does not match "\fittext" as a plain substring search
    // would.
    eachWord(text, [&](size_t, size_t, std::string_view n) { found = found || n == name; });
    return found;
}

std::string withoutWord(const std::string &text, std::string_view name) {
    std::string out;
    size_t from = 0;
    eachWord(text, [&](size_t start, size_t end, std::string_view n) {
        if (n == name) {
            // The word is dropped together with its parameter, and the text between words is kept.
            // Removing "li" from "\li720\b" leaves "\b".
            out.append(text, from, start - from);
            from = end;
        }
    });
    out.append(text, from, std::string::npos);
    return out;
}

// The last digit 1 to 9 of a name from a position on, or 0.
int lastLevelDigit(const std::string &name, size_t from) {
    int level = 0;
    // Every digit from 1 to 9 overwrites the level, and 0 is skipped. "heading 2" gives 2, while
    // "heading 10" gives 1.
    for (size_t i = from; i < name.size(); ++i)
        if (name[i] >= '1' && name[i] <= '9')
            level = name[i] - '0';
    return level;
}

std::string colourOf(const std::string &entry) {
    // This reads the digits right after the first occurrence of the key, up to nine of them. A
    // missing key gives 0, and values above 255 are clamped.
    auto value = [&](const char *key) {
        size_t at = entry.find(key);
        if (at == std::string::npos)
            return 0L;
        at += std::char_traits<char>::length(key);
        long v = 0;
        for (int digits = 0; at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && digits < 9;
             ++at, ++digits)
            v = v * 10 + (entry[at] - '0');
        return v > 255 ? 255L : v;
    };
    char text[8];
    // Clamping keeps each part to two hex digits, so "#RRGGBB" plus its terminator fits the 8
    // bytes. For example, "\red255\green128\blue0" becomes "#FF8000".
    std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", value("red"), value("green"), value("blue"));
    return text;
}
} // namespace

std::string Converter::fontName(int number) const {
    // The first font with the number wins, and a number not in the table gives "".
    for (const Font &f : fonts_)
        if (f.number == number)
            return f.name;
    return "";
}

// Entries "{\fN ... name;}": the name is decoded in the entry's own character set (or code page),
// else the document's; a Unicode escape in it is taken as it is.
void Converter::readFontTable() {
    int depth = 0;
    bool haveNumber = false;
    int number = 0, charsetPage = 0, ownPage = 0, skip = 0;
    std::string name, bytes;
    const auto decodePending = [&] {
        // The entry's \cpg comes first, then its \fcharset, then the document's ANSI page, and the
        // western page when all of these are 0.
        const int page = ownPage != 0 ? ownPage : charsetPage != 0 ? charsetPage : ansiCodePage_;
        name += codePages_.decode(page != 0 ? page : CodePages::kWestern, bytes);
        bytes.clear();
    };
    const auto addByte = [&](int b) {
        if (skip > 0)
            --skip;
        else if (haveNumber && name.size() + bytes.size() < kMaxNameLength && b != 0)
            bytes += static_cast<char>(b);
    };
    const auto startEntry = [&] {
        haveNumber = false;
        name.clear();
        bytes.clear();
        charsetPage = ownPage = skip = 0;
    };
    for (;;) {
        int c = in_->get();
        if (c < 0)
            return;
        if (c == '{') {
            // Depth 0 is the table itself and depth 1 is an entry. Any deeper group is skipped
            // whole.
            if (depth >= 1) { // an alternative name or other group inside an entry
                if (!skipGroupRest())
                    return;
            } else {
                ++depth;
            }
        } else if (c == '}') {
            // A "}" at depth 0 closes the table. groupEnded runs before returning.
            if (depth == 0) {
                groupEnded();
                return;
            }
            --depth;
            // An entry that closes without ";" is discarded, because only ";" adds a font.
            startEntry();
        } else if (c == '\\') {
            int n = in_->peek();
            if (isLower(n)) {
                Word w = readWord();
                if (w.name == "f") {
                    startEntry();
                    number = static_cast<int>(numberOr(w.param, 0));
                    haveNumber = true;
                } else if (w.name == "fcharset") {
                    // This defaults to 1 when \fcharset has no parameter.
                    charsetPage = CodePages::forCharset(numberOr(w.param, 1));
                } else if (w.name == "cpg") {
                    const long long page = numberOr(w.param, 0);
                    // The range is checked before narrowing to int, so a huge \cpg cannot wrap
                    // into a known page.
                    if (page > 0 && page < 100000 && CodePages::known(static_cast<int>(page)))
                        ownPage = static_cast<int>(page);
                } else if (w.name == "u" && haveNumber) {
                    decodePending();
                    const long long cp = numberOr(w.param, 0, 6);
                    if (cp >= -32768 && cp <= 65535 && name.size() < kMaxNameLength)
                        name += utf8(static_cast<char32_t>(cp < 0 ? cp + 65536 : cp));
                    skip = 1;
                } else {
                    skip = 0;
                }
            } else if (n == '\'') {
                in_->get();
                if (const int code = in_->hexCode(); code >= 0)
                    addByte(code);
            } else if (n >= 0) {
                // Control symbols such as "\~" are consumed and add nothing to the name.
                in_->get();
            }
        } else if (c == ';') {
            decodePending();
            if (haveNumber && fonts_.size() < kMaxFonts) {
                const int page = ownPage != 0 ? ownPage : charsetPage;
                fonts_.push_back(Font{number, escapeHtml(validUtf8(name)), page});
                // Clean-up patterns are registered only for the first three fonts, and the
                // "</FONT><FONT ...>" pair only when optimisations need not be definite.
                if (opt_.optimize && !opt_.noFonts && fonts_.size() <= 3) {
                    writer_.addPattern("<FONT FACE=\"" + fonts_.back().name + "\"></FONT>");
                    if (!opt_.onlyDefiniteOpt)
                        writer_.addPattern("</FONT><FONT FACE=\"" + fonts_.back().name + "\">");
                }
            }
            startEntry();
        } else if (!isLineEnd(c)) {
            addByte(c);
        }
    }
}

// The first entry, the automatic colour, is empty (";" alone, with or without a space before it) and
// takes no place in the list: \cf1 is the first colour written out, as every writer means it.
void Converter::readColourTable() {
    auto add = [this](std::string colour) {
        if (opt_.optimize)
            writer_.addColourPattern(colour);
        colours_.push_back(std::move(colour));
    };
    for (;;) {
        int c = in_->get();
        if (c < 0)
            return;
        if (c == '}') {
            groupEnded();
            return;
        }
        if (c == '{') {
            if (!skipGroupRest())
                return;
            continue;
        }
        // Characters outside an entry are ignored here. This includes the leading ";" of the
        // automatic colour.
        if (c != '\\')
            continue; // such as the empty automatic entry
        std::string entry = "\\";
        bool complete = false;
        // The "}" is left in the stream so the outer loop sees it and ends the table. An entry cut
        // off by it is not complete and is dropped.
        for (int n; (n = in_->peek()) >= 0 && n != '}';) {
            in_->get();
            if (n == ';') {
                complete = true;
                break;
            }
            if (!isLineEnd(n))
                entry += static_cast<char>(n);
        }
        if (complete)
            add(colourOf(entry));
    }
}

void Converter::readStyleSheet() {
    for (;;) {
        int c = in_->get();
        if (c < 0)
            return;
        if (c == '}') {
            groupEnded();
            return;
        }
        // Each group at this level is one style. Words and symbols at the sheet's own level are
        // read and thrown away.
        if (c == '{')
            readStyle();
        else if (c == '\\' && isLower(in_->peek()))
            readWord();
        else if (c == '\\' && in_->peek() >= 0)
            in_->get();
    }
}

void Converter::readStyle() {
    // Groups that begin with "\ds" or "\*\" are skipped whole and define no style.
    if (in_->lookingAt("\\ds") || in_->lookingAt("\\*\\")) {
        skipGroupRest();
        return;
    }
    long long number = 0;
    bool numberSeen = false, nameDone = false;
    std::string words, name;
    long long base = -1;
    bool baseSpace = false;
    for (;;) {
        int c = in_->get();
        if (c < 0)
            return;
        if (c == '}')
            break;
        if (c == '{') {
            if (!skipGroupRest())
                return;
        } else if (c == '\\') {
            int n = in_->peek();
            if (isLower(n)) {
                Word w = readWord();
                // Only the first \s gives the number, and a later \s is kept among the words. A
                // missing parameter gives kMaxStyle.
                if (w.name == "s" && !numberSeen) {
                    number = numberOr(w.param, kMaxStyle);
                    numberSeen = true;
                    continue;
                }
                if (w.name == "sbasedon") {
                    base = numberOr(w.param, -1);
                    baseSpace = w.spaceEnded;
                }
                // Words after the name's ";" are ignored, as is anything past the length limit.
                // The \sbasedon word itself is kept here and removed later by withoutLayoutWords.
                if (!nameDone && words.size() < kMaxStyleWords)
                    words += "\\" + w.name + w.param;
            } else if (n == '\'') {
                in_->get();
                const int code = in_->hexCode();
                // Code 0 is dropped, so a name never holds a NUL byte.
                if (code > 0 && !nameDone && name.size() < kMaxNameLength)
                    name += codeChar(static_cast<unsigned char>(code));
            } else if (n >= 0) {
                in_->get();
                // An escaped brace or backslash goes into the name literally.
                if ((n == '{' || n == '}' || n == '\\') && !nameDone && name.size() < kMaxNameLength)
                    name += static_cast<char>(n);
            }
        } else if (c == ';') {
            nameDone = true;
        } else if (!nameDone && name.size() < kMaxNameLength && !isLineEnd(c)) {
            name += static_cast<char>(c);
        }
    }

    std::string own = withoutLayoutWords(words), baseWords;
    // The base is used only if it is in range and already defined. When its word ended with a
    // space, it must also number lower than this style.
    if (base >= 0 && base <= kMaxStyle && (!baseSpace || base < number) && styles_[base].defined)
        baseWords = styles_[base].words;
    if (!baseWords.empty()) {
        // Base words that the style already contains are not added a second time.
        if (own.find(baseWords) != std::string::npos) {
            baseWords.clear();
        } else {
            // The style's own \fi or \li replaces the base's. For example, base "\li720\b" with
            // own "\li360" gives "\b\li360".
            for (const char *w : {"fi", "li"})
                if (hasWord(baseWords, w) && hasWord(own, w))
                    baseWords = withoutWord(baseWords, w);
        }
    }
    std::string all = baseWords + own;
    if (all.size() > kMaxStyleWords) { // endless bases: keep whole words only
        // The cut is made at the last backslash at or before the limit. The words are cleared when
        // there is none.
        size_t cut = all.rfind('\\', kMaxStyleWords);
        all.erase(cut == std::string::npos ? 0 : cut);
    }
    // The number is checked only after the whole group has been read, so an out-of-range style
    // still consumes its "}".
    if (number < 0 || number > kMaxStyle)
        return;
    styles_[number] = Style{true, std::move(all), name};
    // "toc" is tested first. The level digit is searched from index 3 for "toc" names and from
    // index 7 for "heading" names, so "toc 2" records style number n as level 2.
    if (name.find("toc") != std::string::npos) {
        if (int level = lastLevelDigit(name, 3))
            tocStyle_[level] = static_cast<int>(number);
    } else if (name.find("heading") != std::string::npos) {
        if (int level = lastLevelDigit(name, 7))
            headingStyle_[level] = static_cast<int>(number);
    }
}

void Converter::applyStyle(const Word &w) {
    // A missing parameter gives kMaxStyle.
    long long n = numberOr(w.param, kMaxStyle);
    if (n < 0 || n > kMaxStyle)
        return;
    for (int level = 1; level <= 9; ++level)
        if (tocStyle_[level] == n && headingStyle_[level] != -1) {
            par_.contentsLevel = level;
            par_.linkPending = true;
            break;
        }
    for (int level = 1; level <= 9; ++level)
        if (headingStyle_[level] == n) {
            par_.anchorLevel = level;
            break;
        }
    const Style &style = styles_[n];
    if (style.defined && !style.words.empty())
        in_->insert(style.words + " ", true);
}

} // namespace orv::outgoing::rtf
