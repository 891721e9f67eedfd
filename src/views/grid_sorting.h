// The grid's sorting rules: in memory (header clicks alternate, the Sorting menu toggles) or, with
// the record cache limited, by the table's indexes (a descending mark stands for the index order).
#pragma once

#include "views/record_source.h"
#include "views/view_state.h"

#include <string>

namespace orv::views {

// The column of that name (dxDBGrid1Item) or caption ("E-mail"); nullptr when none.
GridColumn *findColumn(ViewState &state, const std::string &nameOrCaption);

// All records loaded: a header click sorts by the column alone, ascending first, then alternating.
void headerClickInMemory(ViewState &state, const std::string &column);
// All records loaded: a Sorting menu item; ascending becomes descending, anything else ascending.
void sortingMenuClick(ViewState &state, const std::string &column);
// Whether a Sorting menu item is ticked (its column sorted either way).
bool sortingMenuTicked(ViewState &state, const std::string &column);

// Record cache limited (header click, Sorting menu and "Sort by this field"): a column without an
// index is refused and nothing changes (false); a column with the descending mark returns the table
// to its primary order; any other indexed column orders the table by its index.
bool dxDBGrid1ColumnClick(ViewState &state, const std::string &column);

// The fields with an index on the entries table.
bool hasIndex(const std::string &field);

// The order the grid shows under either regime.
RecordOrder recordOrder(const ViewState &state, bool limitDBCache);

} // namespace orv::views
