// Paragraph ends, bullet lists, numbered paragraphs and indents opening list levels.
#include "outgoing/rtf2html/converter.h"

#include <algorithm>

namespace orv::outgoing::rtf {

namespace {
constexpr long long kIndentStep = 285; // twips between list levels
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
} // namespace

void Converter::paragraphEnd() {
    emit(closeAllTags() + closeAlignment());
    par_.formatChanged = par_.linkPending = par_.newParagraph = true;
    if (par_.inBullets) {
        emit("</LI>");
        par_.itemPending = true;
    } else {
        emit("<BR>");
        if (par_.counter != -1) {
            ++par_.counter;
            par_.numberWaiting = par_.textBefore + std::to_string(par_.counter) + par_.textAfter + " ";
        }
    }
    par_.bookmarkPar = false;
    par_.listMarker.clear(); // the marker of a list paragraph without text
}

void Converter::resetParagraph() {
    par_.textBefore.clear();
    par_.textAfter.clear();
    par_.numberWaiting.clear();
    par_.contentsLevel = 0;
    par_.leftIndent = par_.firstIndent = 0;
    par_.firstIndentWord = true;
    par_.itemPending = par_.inBullets = par_.numbered = par_.numberTypeSeen = par_.listToOpen = false;
    par_.counter = -1;
    std::string s;
    for (; par_.ulDepth > 0; --par_.ulDepth)
        s += "</UL>";
    emit(s);
}

// The indents of a paragraph as they stand at its first text count (writers repeat and reset them:
// "\li0 ... \fi-283 ... \li709 \fi-283"); later ones wait for the next \pard.
void Converter::indentWord(const Word &w) {
    if (!par_.firstIndentWord)
        return;
    if (w.name == "fi")
        par_.firstIndent = numberOr(w.param, 0);
    else if (w.param.empty() || w.param[0] != '-') // a left indent is a number without sign
        par_.leftIndent = numberOr(w.param, 0);
}

void Converter::openIndentLevels() {
    par_.firstIndentWord = false;
    if (par_.inBullets)
        return; // the bullet list's level stands for the indent
    // one level per step of indent, rounded: a small indent opens none
    const long long indent = par_.leftIndent + par_.firstIndent;
    const long long levels =
        std::clamp<long long>((indent + kIndentStep / 2) / kIndentStep, 0, kMaxListDepth);
    std::string s;
    for (; par_.ulDepth < levels; ++par_.ulDepth)
        s += "<UL>";
    emit(s);
}

void Converter::readNumbering() {
    std::string startDigits;
    bool startSeen = false;
    size_t depth = 0;
    bool closed = false;
    for (;;) {
        int c = in_->get();
        if (c < 0)
            break;
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (depth == 0) {
                closed = true;
                break;
            }
            --depth;
            continue;
        }
        if (c != '\\')
            continue;
        if (!isLower(in_->peek())) {
            if (in_->peek() >= 0)
                in_->get();
            continue;
        }
        Word w = readWord();
        const std::string &n = w.name;
        const long long level = n == "pnlvl" ? numberOr(w.param, 0) : 0;
        if (n == "pnlvlblt" || (level >= 5 && level <= 9)) {
            // the list level and the item open before the first text, after any indent words; an
            // indent that already opened levels holds the list, and a list already open goes on
            par_.numbered = false;
            if (!par_.inBullets && par_.ulDepth == 0)
                par_.listToOpen = true;
            par_.inBullets = par_.itemPending = true;
        } else if (n == "pnlvlcont" || n == "pnlvlbody" || (level >= 1 && level <= 4)) {
            par_.inBullets = false;
            par_.numbered = n == "pnlvlbody";
        } else if (n == "pndec" || n == "pncard" || n == "pnucltr" || n == "pnucrm" || n == "pnlcltr" ||
                   n == "pnlcrm" || n == "pnord" || n == "pnordt") {
            par_.numberTypeSeen = true;
        } else if (n == "pnstart") {
            startDigits = w.param;
            startSeen = true;
        } else if (n == "pntxta" || n == "pntxtb") {
            std::string text;
            for (int t; (t = in_->peek()) >= 0 && t != '}';) {
                in_->get();
                if (text.size() < kMaxNameLength && !isLineEnd(t))
                    text += static_cast<char>(t);
            }
            if (par_.numbered)
                (n == "pntxta" ? par_.textAfter : par_.textBefore) =
                    escapeHtml(codePages_.decode(codePage(), hexCodesToBytes(text)));
        }
    }
    // the start applies whatever the order of the words in the group
    if (startSeen && par_.numberTypeSeen && par_.numbered)
        par_.counter = numberOr(startDigits, 1);
    // The first number waits for the paragraph's first text, so that it follows the indent; a space
    // keeps it apart from that text.
    if (par_.numbered && !par_.inBullets) {
        std::string number = par_.textBefore + escapeHtml(startDigits) + par_.textAfter;
        if (!number.empty() && par_.newParagraph)
            par_.numberWaiting = number + " ";
        else if (!number.empty())
            outText(Token::Raw, 0, number + " ");
    }
    if (closed)
        groupEnded();
}

} // namespace orv::outgoing::rtf
