// One conversion's state and the reading loop over the rich-text groups: format changes, paragraphs,
// lists, numbering, styles, contents links and tables, written through the HTML writer.
#pragma once

#include "outgoing/rtf2html/code_pages.h"
#include "outgoing/rtf2html/format.h"
#include "outgoing/rtf2html/html_writer.h"
#include "outgoing/rtf2html/reader.h"
#include "outgoing/rtf2html/rtf2html.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::outgoing::rtf {

// Line ends of the file are no characters, but they end a control word.
inline bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}

// A control word as read: its letters, the rest (number), and whether a space ended it.
struct Word {
    std::string name, param;
    bool spaceEnded = false;
    std::string text() const { return "\\" + name + param + (spaceEnded ? " " : ""); }
};

// A piece of text for the text output step (Text: one character decoded to UTF-8).
enum class Token { Char, Text, Picture, Raw, Tab, Quote, DblQuote, EmSpace, EnSpace, EmDash, EnDash, Nbsp };

struct Font {
    int number;
    std::string name; // UTF-8, made safe for an attribute value
    int codePage;     // 0: the document's
};

// One level of a list: bullets, or numbers of a type ('1', 'a', 'A', 'i', 'I') from a start.
struct ListLevel {
    bool numbered = false;
    char type = '1';
    long long start = 1;
};

// The list a paragraph belongs to: key is its \ls number, or kOldStyleList for a \pn paragraph.
struct ListItem {
    long long key = 0;
    int level = 0; // 0: the outermost
    ListLevel format;
};
constexpr long long kOldStyleList = -1;

// A list open in the output.
struct OpenList {
    long long key;
    int level;
    ListLevel format;
    bool itemOpen = false;
};

struct Style {
    bool defined = false;
    std::string words; // control words, without spaces between them
    std::string name;
};

class Converter {
public:
    Converter(const Rtf2HtmlOptions &options, std::ostream &out);

    void writeHead(const std::string &title, const std::string &bgColor);
    void processGroup(Reader &in);
    // The closing part, in its three steps.
    void closeOpenTags();
    void closeListsAtEnd();
    void finishFile();

    // Greatest group depth whose format is restored; deeper groups are still counted.
    static constexpr size_t kMaxSavedDepth = 1000;
    // Braces inside a table whose format is restored; deeper ones are counted only.
    static constexpr size_t kTableSavedDepth = 20;
    static constexpr size_t kMaxFonts = 201;
    static constexpr int kMaxStyle = 300;
    static constexpr size_t kMaxNameLength = 256;
    static constexpr size_t kMaxStyleWords = 16384;
    static constexpr int kMaxListDepth = 21;

private:
    enum class TableState { None, FirstCell, InRow, AfterRow };

    // output
    void emit(std::string_view piece);
    void pushTag(std::string open, std::string close);
    std::string closeAllTags();
    std::string closeLists();
    // The text of a list paragraph's marker group is held and written before the paragraph's first
    // text, after the indent words that follow the group have opened their levels.
    void startMarker();
    void endMarker();
    // The closing tag of the alignment opened in this paragraph, if any.
    std::string closeAlignment();
    void outText(Token kind, int ch = 0, std::string_view raw = {});
    void writeTextItself(Token kind, int ch, std::string_view raw);
    void writeDecoded(std::string_view text);

    // reading
    Word readWord();
    bool skipGroupRest(); // true when the group's closing brace was read
    void openGroup();
    void groupEnded(); // after a "}" of the current group was read
    void groupEndedHere();
    void backslash();
    void plainChar(int c);
    // A byte of text in the current code page (coded or raw), joined with a waiting lead byte.
    void textByte(int byte);
    int codePage() const;
    void unicodeWord(const Word &w);
    // True when the character being read is a fallback of a Unicode escape, to be dropped.
    bool skipping();
    void beginItemText(); // the pending list item and the waiting number, before the first text
    void controlWord(const Word &w);
    void applyFormatWord(const Word &w);
    void closeContentsLink();

    // header tables (header_tables.cpp)
    void readFontTable();
    void readColourTable();
    void readStyleSheet();
    void readStyle();
    void applyStyle(const Word &w);
    std::string fontName(int number) const;

    // numbering (numbering.cpp)
    void readNumbering();
    void paragraphEnd();
    // The lists at a paragraph's start, once: closed, opened and an item begun as it needs.
    void beginParagraphLists();
    void resetParagraph();
    void indentWord(const Word &w);
    void openIndentLevels(); // at the paragraph's first text

    // lists (lists.cpp)
    void readListTable();
    void readListOverrideTable();
    // Reads the rest of a header table's group: a group inside one of its items' sub-groups is skipped
    // whole; opened(depth) after each "{" (1: an item, 2: a sub-group of it), closing(depth) at its
    // "}", word(depth, w) for each control word.
    void readTableGroup(const std::function<void(size_t depth)> &opened,
                        const std::function<void(size_t depth)> &closing,
                        const std::function<void(size_t depth, const Word &w)> &word);
    std::optional<ListItem> paragraphList() const;
    ListLevel listLevel(long long ls, int level) const;
    // Closes the open lists down to depth (their open items first).
    std::string closeListsTo(size_t depth);
    std::string openList(const ListItem &item);

    // tables (table.cpp)
    void enterTable();
    bool tableWord(const Word &w); // true when the word was a table word handled here
    // atEnd: the input or the table's group ended inside the table; brace: a "}" to read again.
    void leaveTable(bool atEnd, bool brace);
    void cancelEndMark();

    Rtf2HtmlOptions opt_;
    HtmlWriter writer_;
    Reader *in_ = nullptr;
    bool stop_ = false;

    // The paragraph and format state: everything that reading the input after a possible table end
    // changes. It is saved at that mark and restored when that input is read again after the table,
    // so that it is converted only once.
    struct ParagraphState {
        Format fmt;
        bool formatChanged = false;
        bool newParagraph = true;
        std::array<long, 10> tocCount{}, headingCount{};
        int contentsLevel = 0; // 0: the paragraph is no contents entry
        int anchorLevel = 0;   // 0: no anchor due
        bool linkPending = false, linkOpen = false;
        int ulDepth = 0;
        long long leftIndent = 0, firstIndent = 0;
        bool firstIndentWord = true; // the paragraph's indent has not opened its levels yet
        // the paragraph's list words: \ls and \ilvl, or a \pn group's kind (0 none, 1 bullets,
        // 2 numbers), number type and start
        long long ls = 0;
        int ilvl = 0;
        int pnKind = 0;
        char pnType = '1';
        long long pnStart = 1;
        bool begun = false;  // the paragraph's lists are settled
        bool inList = false; // the paragraph is an item of a list
        std::vector<OpenList> lists;
        std::map<std::pair<long long, int>, long long> listCounts; // last number of each list level
        bool bookmarkPar = false;
        int alignOpen = 0;          // the alignment tag opened in this paragraph: 0 none, 1 centre, 2 right
        std::string listMarker;     // a list paragraph's marker waiting for the paragraph's text
        int uc = 1;                 // fallback characters after a Unicode escape (group-scoped)
        int skip = 0;               // fallback characters still to drop
        int lead = -1;              // lead byte of a two-byte character waiting for its trail byte
        char32_t highSurrogate = 0; // first half of a surrogate pair waiting for the second
    };
    // What a group saves and restores.
    struct Saved {
        Format fmt;
        int uc;
    };
    ParagraphState par_;
    std::vector<std::pair<std::string, std::string>> tags_;
    std::vector<Saved> groups_;
    size_t depth_ = 0;

    std::vector<Font> fonts_;
    CodePages codePages_;
    int ansiCodePage_ = 0; // 0: none named
    int defaultFont_ = -1;
    std::vector<std::string> colours_;
    std::array<Style, kMaxStyle + 1> styles_;
    std::array<int, 10> tocStyle_{}, headingStyle_{};
    std::map<long long, std::vector<ListLevel>> listDefs_;          // by \listid
    std::map<long long, long long> listOverrides_;                  // \ls to \listid
    std::map<std::pair<long long, int>, long long> overrideStarts_; // (\ls, level) to start

    bool groupStart_ = false; // the word being read is the first thing in its group
    bool capturing_ = false;  // reading a marker group: the output goes to capture_
    std::string capture_;
    size_t captureDepth_ = 0;
    bool capturedNewParagraph_ = false;

    TableState table_ = TableState::None;
    std::string cellBuf_;
    std::vector<Saved> tableGroups_;
    size_t tableDepth_ = 0;
    bool endMark_ = false;
    // At the mark: how much of the gathered text came before it, and the tags then open.
    size_t markBuf_ = 0;
    std::vector<std::pair<std::string, std::string>> markTags_;
    ParagraphState atEndMark_{};
};

} // namespace orv::outgoing::rtf
