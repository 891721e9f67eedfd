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
    if (!capturing_)
        beginParagraphLists(); // an empty item is an item too, and an empty paragraph ends a list
    if (par_.inList) {
        if (!par_.lists.empty() && par_.lists.back().itemOpen) {
            emit("</LI>");
            par_.lists.back().itemOpen = false;
        }
    } else {
        emit("<BR>");
    }
    par_.begun = false;
    par_.bookmarkPar = false;
    par_.listMarker.clear(); // the marker of a list paragraph without text
}

void Converter::resetParagraph() {
    par_.contentsLevel = 0;
    par_.leftIndent = par_.firstIndent = 0;
    par_.firstIndentWord = true;
    // the open lists stay until a paragraph shows whether it goes on with them
    par_.ls = 0;
    par_.ilvl = 0;
    par_.pnKind = 0;
    par_.begun = par_.inList = false;
    // lists opened inside indent levels close before them
    std::string s = par_.ulDepth > 0 ? closeListsTo(0) : std::string();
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
    if (par_.inList)
        return; // the list's level stands for the indent
    // one level per step of indent, rounded: a small indent opens none
    const long long indent = par_.leftIndent + par_.firstIndent;
    const long long levels =
        std::clamp<long long>((indent + kIndentStep / 2) / kIndentStep, 0, kMaxListDepth);
    std::string s;
    for (; par_.ulDepth < levels; ++par_.ulDepth)
        s += "<UL>";
    emit(s);
}

// The words of a paragraph numbering group: bullets, or numbers of a type from a start. Outline
// levels and continuation paragraphs are no list items.
void Converter::readNumbering() {
    size_t depth = 0;
    bool closed = false;
    int kind = 0;
    char type = '1';
    long long start = 1;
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
        const Word w = readWord();
        const std::string &n = w.name;
        const long long level = n == "pnlvl" ? numberOr(w.param, 0) : 0;
        if (n == "pnlvlblt" || (level >= 5 && level <= 9))
            kind = 1;
        else if (n == "pnlvlbody")
            kind = 2;
        else if (n == "pnlvlcont" || (level >= 1 && level <= 4))
            kind = 0;
        else if (n == "pnucltr")
            type = 'A';
        else if (n == "pnlcltr")
            type = 'a';
        else if (n == "pnucrm")
            type = 'I';
        else if (n == "pnlcrm")
            type = 'i';
        else if (n == "pndec" || n == "pncard" || n == "pnord" || n == "pnordt")
            type = '1';
        else if (n == "pnstart")
            start = std::max<long long>(numberOr(w.param, 1), 0);
        // the texts before and after the number (pntxtb, pntxta) have no place in an HTML list
    }
    par_.pnKind = kind;
    par_.pnType = type;
    par_.pnStart = start;
    if (closed)
        groupEnded();
}

} // namespace orv::outgoing::rtf
