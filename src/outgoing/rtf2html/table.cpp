// Tables: rows and cells written as an HTML table, the text of a cell gathered until the cell ends,
// and the end of the table found after the last row, from where the input is read again.
#include "outgoing/rtf2html/converter.h"

namespace orv::outgoing::rtf {

void Converter::enterTable() {
    if (capturing_) { // a marker group holding a table: its text stays where it was
        endMarker();
        writer_.write(par_.listMarker);
        par_.listMarker.clear();
    }
    emit(closeAllTags() + closeAlignment());
    emit(closeLists());
    writer_.write("<BR><TABLE BORDER=2><TR><TD>");
    table_ = TableState::FirstCell;
    tableGroups_.clear();
    tableDepth_ = 0;
    endMark_ = false;
    cellBuf_.clear();
    par_.fmt.resetAll();
}

void Converter::cancelEndMark() {
    if (endMark_) {
        in_->stopKeeping();
        endMark_ = false;
    }
}

bool Converter::tableWord(const Word &w) {
    const std::string &n = w.name;
    if (n == "intbl") {
        cancelEndMark();
        return true;
    }
    if (n == "cell") {
        cancelEndMark();
        // the cell closes the alignment it opened; the next cell opens its own
        // and the lists opened in it
        std::string closing = closeAllTags() + closeAlignment() + closeListsTo(0), piece;
        par_.newParagraph = true;
        par_.begun = false;
        if (table_ == TableState::InRow)
            piece = "<TD>" + cellBuf_ + closing + "</TD>";
        else if (table_ == TableState::AfterRow)
            piece = "<TR><TD>" + cellBuf_ + closing + "</TD>";
        else
            piece = closing + "</TD>";
        table_ = TableState::InRow;
        cellBuf_.clear();
        par_.fmt.resetAll();
        writer_.write(piece);
        return true;
    }
    if (n == "row") {
        cancelEndMark();
        // tags opened after the last cell went into the gathered text, which is dropped
        if (table_ == TableState::FirstCell) // a row without cells still closes the one it opened
            writer_.write(closeAllTags() + closeAlignment() + "</TD>");
        tags_.clear();
        par_.alignOpen = 0;
        par_.fmt.resetAll();
        cellBuf_.clear();
        writer_.write("</TR>");
        table_ = TableState::AfterRow;
        return true;
    }
    if (n == "trowd") {
        cancelEndMark();
        if (table_ == TableState::AfterRow) {
            cellBuf_.clear();
            tags_.clear();
            par_.alignOpen = 0;
            writer_.write("<TR><TD>");
            par_.fmt.resetAll();
            table_ = TableState::FirstCell;
        }
        return true;
    }
    if (n == "par" || n == "sect") {
        std::string s = closeAllTags() + closeAlignment();
        if (par_.inList && !par_.lists.empty() && par_.lists.back().itemOpen) {
            s += "</LI>"; // a list item in a cell
            par_.lists.back().itemOpen = false;
        } else if (!par_.inList) {
            s += "<BR>";
        }
        par_.begun = false;
        // after a row the text gathered is the next row's first cell (rows written with their
        // definition after the cells have no row start), or the text after the table
        if (table_ == TableState::InRow || table_ == TableState::AfterRow)
            cellBuf_ += s;
        else if (table_ == TableState::FirstCell)
            writer_.write(s);
        par_.formatChanged = par_.newParagraph = true;
        return true;
    }
    const bool endWord = n == "pard" || (n == "widctlpar" && !in_->lookingAt("\\intbl"));
    if (endWord && table_ == TableState::AfterRow) {
        if (!endMark_) { // a possible end: keep the input from here, and read the word as usual
            endMark_ = true;
            atEndMark_ = par_;
            markBuf_ = cellBuf_.size();
            markTags_ = tags_;
            in_->startKeeping(w.text());
            return false;
        }
        leaveTable(false, false);
        return true;
    }
    return false;
}

void Converter::leaveTable(bool atEnd, bool brace) {
    // The kept input was read once inside the table, its output dropped: it starts again from the
    // state it found, or its formats, list levels and counters would count twice.
    if (endMark_)
        par_ = std::move(atEndMark_);
    std::string kept = endMark_ ? in_->stopKeeping() : std::string();
    if (brace && !(endMark_ && in_->lastKept()))
        kept += '}';
    // Text after the last row that came before the mark (or with no mark at all) follows the table.
    std::string after;
    if (table_ == TableState::AfterRow) {
        if (endMark_)
            tags_ = std::move(markTags_);
        after = cellBuf_.substr(0, endMark_ ? markBuf_ : cellBuf_.size());
        if (!after.empty())
            after += closeAllTags();
    }
    if (atEnd) {
        if (table_ == TableState::InRow && !cellBuf_.empty())
            writer_.write("<TD>" + cellBuf_ + closeAllTags() + "</TD>");
        else if (table_ == TableState::FirstCell)
            writer_.write(closeAllTags());
    }
    // A table cut off by the end of the input or of its group is closed too, so that the text read
    // again after it does not land inside it.
    writer_.write("</TABLE><BR>" + after);
    tags_.clear();
    cellBuf_.clear();
    tableGroups_.clear();
    tableDepth_ = 0;
    endMark_ = false;
    table_ = TableState::None;
    par_.formatChanged = true;
    in_->insert(std::move(kept), false);
}

} // namespace orv::outgoing::rtf
