// The grid's grouping as the columns' grouping levels (GroupIndex in the saved layout): the fields
// grouped on in order, and grouping by a column or ending it, which keeps the levels 0, 1, 2...
#pragma once

#include "views/view_state.h"

#include <string>
#include <vector>

namespace orv::views {

// The fields of the grouped columns by level.
std::vector<std::string> groupedFields(const ViewState &state);
// Groups by a column (named as findColumn takes it) at a level (-1 or past the end: last); a column
// already grouped moves to that level. False for an unknown column.
bool groupByColumn(ViewState &state, const std::string &column, int level = -1);
// Ends grouping by a column; false when it was not grouped.
bool ungroupColumn(ViewState &state, const std::string &column);

} // namespace orv::views
