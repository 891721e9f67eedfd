// The list view's commands over rows: the special-search buttons, the batch changes wired to the
// view, copying the selection as address lines, and editing a cell through the entry rules.
#pragma once

#include "views/selection_commands.h"

#include <cstdint>
#include <string>

namespace orv::listdb {
class EntryOperations;
}

namespace orv::views {

class ListView;

class ListCommands {
public:
    // Wires the selection commands to re-apply this view after every change.
    ListCommands(ListView &view, views::SelectionCommands &selection, listdb::EntryOperations &ops);

    // Every row the view shows, in Index order (the grid's "select all").
    views::Selection allRows() const;

    // btnSel: the chosen special search's action on the selected rows.
    void btnSelClick(const views::Selection &rows);
    // btnAll: one statement over every entry (Frequent Bounces: every shown row, deleted after the
    // question). False after the error message or when nothing ran.
    bool btnAllClick();
    // BatchProcess over the selection, the view re-applied afterwards.
    void BatchProcess(views::BatchOperation operation, const views::Selection &rows);
    // The selection as the clipboard receives it: "name <address>" or the address, one a line.
    std::string CopySelRecToClipboard(const views::Selection &rows);

    // In-line editing of one cell. The address goes through the address check of a change of
    // address, the group through the group check, numbers, dates and check boxes are checked for
    // their kind. False (after the message) when refused.
    bool editCell(std::int64_t index, const std::string &field, const std::string &value);
    // A click on a check-box cell with in-line editing off: the field inverted and stored; a failure
    // beeps.
    bool toggleCheckCell(std::int64_t index, const std::string &field);

private:
    ListView &view_;
    views::SelectionCommands &selection_;
    listdb::EntryOperations &ops_;
};

} // namespace orv::views
