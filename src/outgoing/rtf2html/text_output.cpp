// The text output: the tags of the format opened before the text, contents links and heading
// anchors, entities, and the characters decoded from code pages and Unicode escapes.
#include "outgoing/rtf2html/converter.h"

#include <optional>

namespace orv::outgoing::rtf {

namespace {
bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}
} // namespace

// Coded and escaped characters and the special-character words start a paragraph's text as well
// as plain ones do: else an item beginning with an umlaut would get its bullet after the first
// letter.
void Converter::beginItemText() {
    // While the marker's text is being captured, nothing is opened or emitted, so the marker
    // cannot begin its own paragraph.
    if (capturing_)
        return; // the marker's own text
    // Past this test, the paragraph has not begun, or its first indent word or its list marker is
    // still waiting. Only in that case are lists, indent levels and the marker written ahead of
    // the text.
    if (par_.begun && !par_.firstIndentWord && par_.listMarker.empty())
        return; // the paragraph's text goes on (most characters)
    beginParagraphLists();
    if (par_.firstIndentWord)
        openIndentLevels();
    if (!par_.listMarker.empty()) {
        // The marker is moved out and then cleared, so a later call sees an empty marker and never
        // writes it twice; the moved-from string alone is not reliably empty.
        std::string marker = std::move(par_.listMarker);
        par_.listMarker.clear();
        emit(marker);
    }
}

// Raw tokens skip the item start and the surrogate reset. Every other token first begins the item,
// closes and reopens format tags when the format or paragraph changed, opens a contents link or
// heading anchor when one is pending, and then writes the text.
void Converter::outText(Token kind, int ch, std::string_view raw) {
    if (kind != Token::Raw)
        beginItemText();
    if (kind != Token::Raw)
        par_.highSurrogate = 0; // half a pair followed by other text stands for nothing
    // A NUL character still begins the item but writes nothing, not even format tags.
    if (kind == Token::Char && ch == 0)
        return;
    // Both flags are read before the tags are reopened, because the reopening clears them.
    const bool changed = par_.formatChanged, paragraph = par_.newParagraph;
    if (changed)
        emit(closeAllTags());
    // Alignment opens only while none is open: 1 means a CENTER is open and 2 a right-aligned DIV.
    // Later paragraphs do not nest a second one.
    if (paragraph && par_.alignOpen == 0) {
        if (par_.fmt.centre) {
            emit("<CENTER>");
            par_.alignOpen = 1;
        } else if (par_.fmt.right) {
            emit("<DIV ALIGN=right>");
            par_.alignOpen = 2;
        }
    }
    // After a close-all, every active format tag is pushed again in a fixed order (bold, italic,
    // underline, sub, sup, strike, colour, face, size). The set of open tags then always mirrors
    // the current format.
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
        // a font missing from the table (or without a name) gets no face tag
        if (const std::string face = par_.fmt.font != -1 ? fontName(par_.fmt.font) : ""; !face.empty())
            pushTag("<FONT FACE=\"" + face + "\">", "</FONT>");
        if (par_.fmt.size != -1)
            pushTag(opt_.pointSizes ? pointSizeTag(par_.fmt.halfPoints) : sizeTag(par_.fmt.size), "</FONT>");
        par_.formatChanged = par_.newParagraph = false;
    }
    // Contents entries are numbered per level: the third level-2 entry links to "#2-3". The link
    // opens before the first text item and stays open (linkOpen).
    if (par_.contentsLevel != 0 && par_.linkPending) {
        long k = ++par_.tocCount[par_.contentsLevel];
        emit("<A HREF=\"#" + std::to_string(par_.contentsLevel) + "-" + std::to_string(k) + "\">");
        par_.linkOpen = true;
        par_.linkPending = false;
    }
    const int anchor = par_.anchorLevel;
    if (anchor != 0) {
        // Heading anchors count per level with their own counter, so the third level-2 heading is
        // named "2-3" and matches the third level-2 contents link. The anchor wraps only this one
        // text item.
        long k = ++par_.headingCount[anchor];
        emit("<A NAME=\"" + std::to_string(anchor) + "-" + std::to_string(k) + "\">");
    }
    writeTextItself(kind, ch, raw);
    if (anchor != 0) {
        emit("</A>");
        par_.anchorLevel = 0;
    }
}

// A decoded character: the umlauts, sharp s and middle dot as entities, markup characters escaped.
void Converter::writeDecoded(std::string_view text) {
    static const struct {
        const char *utf8, *entity, *capsEntity;
    } entities[] = {
        {"\xC3\x84", "&Auml;", "&Auml;"},   {"\xC3\x96", "&Ouml;", "&Ouml;"},
        {"\xC3\x9C", "&Uuml;", "&Uuml;"},   {"\xC3\xA4", "&auml;", "&Auml;"},
        {"\xC3\xB6", "&ouml;", "&Ouml;"},   {"\xC3\xBC", "&uuml;", "&Uuml;"},
        {"\xC3\x9F", "&szlig;", "&szlig;"}, {"\xC2\xB7", "&middot;", "&middot;"},
    };
    // A single byte goes through the Char path, so it is escaped and uppercased like plain text.
    if (text.size() == 1) {
        writeTextItself(Token::Char, static_cast<unsigned char>(text[0]), {});
        return;
    }
    // Only two-byte sequences can match the table. Under caps, the lowercase entries choose their
    // capital entity.
    if (text.size() == 2)
        for (const auto &e : entities)
            if (text == e.utf8) {
                emit(par_.fmt.caps ? e.capsEntity : e.entity);
                return;
            }
    // Longer sequences are written unchanged. Multi-byte UTF-8 holds no byte below 0x80, so it
    // contains no markup character to escape.
    emit(text);
}

void Converter::writeTextItself(Token kind, int ch, std::string_view raw) {
    // Hidden text drops every token kind, pictures and raw output included.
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
            // Caps uppercases only ASCII a to z, so 'q' becomes 'Q'. Other bytes pass through as
            // they are.
            char c = static_cast<char>(par_.fmt.caps && isLower(ch) ? ch - 'a' + 'A' : ch);
            emit(std::string_view(&c, 1));
        }
        break;
    case Token::Text:
        writeDecoded(raw);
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

int Converter::codePage() const {
    // The character font wins over the document's default font.
    const int font = par_.fmt.charFont != -1 ? par_.fmt.charFont : defaultFont_;
    if (font != -1)
        for (const Font &f : fonts_)
            if (f.number == font) {
                // A font with code page 0 falls through to the document's ANSI code page, and then
                // to the western page.
                if (f.codePage != 0)
                    return f.codePage;
                break;
            }
    return ansiCodePage_ != 0 ? ansiCodePage_ : CodePages::kWestern;
}

void Converter::textByte(int byte) {
    const int page = codePage();
    const unsigned char b = static_cast<unsigned char>(byte);
    // A lead byte was stored by the previous call, so this byte completes the pair and both are
    // decoded together.
    if (par_.lead >= 0) {
        const char pair[2] = {static_cast<char>(par_.lead), static_cast<char>(b)};
        par_.lead = -1;
        outText(Token::Text, 0, codePages_.decode(page, std::string_view(pair, 2)));
        return;
    }
    // A lead byte is only stored. Nothing is written until its second byte arrives.
    if (CodePages::isLeadByte(page, b)) {
        par_.lead = b;
        return;
    }
    // ASCII bytes go out as characters; higher bytes are decoded through the code page.
    if (b < 0x80)
        outText(Token::Char, b);
    else
        outText(Token::Text, 0, codePages_.decodeByte(page, b));
}

void Converter::unicodeWord(const Word &w) {
    // The fallback characters that follow the word, par_.uc of them, are set to be skipped, even
    // when the number turns out invalid.
    par_.skip = par_.uc;
    const std::optional<long long> number = parseNumber(w.param, 6);
    if (!number || *number < -32768 || *number > 65535)
        return;
    // Negative parameters wrap into 16 bits: -4 becomes 65532.
    char32_t cp = static_cast<char32_t>(*number < 0 ? *number + 65536 : *number);
    // A high surrogate is only remembered and pairs with the next escape. Any other non-raw text
    // in between clears it.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        par_.highSurrogate = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (par_.highSurrogate == 0)
            return;
        // Example: high 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((par_.highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
    }
    par_.highSurrogate = 0;
    // Tab is the only control character written; the others are dropped.
    if (cp < 0x20 && cp != '\t')
        return; // control characters are no text
    outText(Token::Text, 0, utf8(cp));
}

} // namespace orv::outgoing::rtf
