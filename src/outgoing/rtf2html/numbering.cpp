// Paragraph ends, bullet lists, numbered paragraphs and indents opening list levels.
#include "outgoing/rtf2html/converter.h"

namespace orv::outgoing::rtf {

namespace {
constexpr int kMaxListDepth = 21;
constexpr long long kIndentStep = 285; // twips between list levels
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
} // namespace

void Converter::paragraphEnd() {
    std::string s = closeAllTags();
    if (fmt_.right)
        s += "</DIV>";
    if (fmt_.centre)
        s += "</CENTER>";
    emit(s);
    formatChanged_ = linkPending_ = newParagraph_ = true;
    if (inBullets_) {
        emit("</LI>");
        itemPending_ = true;
    } else {
        emit("<BR>");
        if (counter_ != -1) {
            ++counter_;
            numberWaiting_ = textBefore_ + std::to_string(counter_) + textAfter_;
        }
    }
    bookmarkPar_ = false;
}

void Converter::resetParagraph() {
    textBefore_.clear();
    textAfter_.clear();
    numberWaiting_.clear();
    contentsLevel_ = 0;
    indent_ = 0;
    firstIndentWord_ = true;
    itemPending_ = inBullets_ = numbered_ = numberTypeSeen_ = false;
    counter_ = -1;
    std::string s;
    for (; ulDepth_ > 0; --ulDepth_)
        s += "</UL>";
    emit(s);
}

void Converter::indentWord(const Word &w) {
    if (!firstIndentWord_)
        return;
    if (w.name == "fi") {
        indent_ += numberOr(w.param, 0);
        return;
    }
    // a left indent is a number without sign
    if (w.param.empty() || w.param[0] != '-')
        indent_ += numberOr(w.param, 0);
    firstIndentWord_ = false;
    std::string s;
    for (; ulDepth_ < kMaxListDepth && ulDepth_ * kIndentStep < indent_; ++ulDepth_)
        s += "<UL>";
    emit(s);
}

void Converter::readNumbering() {
    std::string startDigits;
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
            numbered_ = false;
            inBullets_ = true;
            if (ulDepth_ < kMaxListDepth) {
                ++ulDepth_;
                emit("<UL><LI type=disc>");
            } else {
                emit("<LI type=disc>");
            }
        } else if (n == "pnlvlcont" || n == "pnlvlbody" || (level >= 1 && level <= 4)) {
            inBullets_ = false;
            numbered_ = n == "pnlvlbody";
        } else if (n == "pndec" || n == "pncard" || n == "pnucltr" || n == "pnucrm" || n == "pnlcltr" ||
                   n == "pnlcrm" || n == "pnord" || n == "pnordt") {
            numberTypeSeen_ = true;
        } else if (n == "pnstart") {
            startDigits = w.param;
            if (numberTypeSeen_ && numbered_)
                counter_ = numberOr(w.param, 1);
        } else if (n == "pntxta" || n == "pntxtb") {
            std::string text;
            for (int t; (t = in_->peek()) >= 0 && t != '}';) {
                in_->get();
                if (text.size() < kMaxNameLength && !isLineEnd(t))
                    text += static_cast<char>(t);
            }
            if (numbered_)
                (n == "pntxta" ? textAfter_ : textBefore_) = decodeHexCodes(text);
        }
    }
    if (numbered_ && !inBullets_) {
        std::string number = textBefore_ + startDigits + textAfter_;
        if (!number.empty())
            outText(Token::Raw, 0, number);
    }
    if (closed)
        groupEnded();
}

} // namespace orv::outgoing::rtf
