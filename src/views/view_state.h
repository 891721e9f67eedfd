// The list view's state as one value (tab, group ticks, special search, search, sort, columns) and
// the grid's column table with its default layout.
#pragma once

#include "core/list_view_tab.h"

#include <string>
#include <vector>

namespace orv::views {

// The tabs of the list view; the tab index is the mode.
using core::TabAll, core::TabGroups, core::TabInformation, core::TabOther, core::TabSearch, core::ViewTab;

// The special searches of the Other tab (cmbOtherSearch's item indexes); -1: none chosen.
enum SpecialSearch : int {
    SpecialNone = -1,
    SpecialNewEntries = 0,
    SpecialLastSevenDays = 1,
    SpecialNoSendingRights = 2,
    SpecialFrequentBounces = 3,
    SpecialTagged = 4,
};

// Sort marks of a column, as the saved layout writes them.
enum SortMark : int { SortNone = 0, SortDescending = 1, SortAscending = 2 };

// One grid column with its layout.
struct GridColumn {
    std::string name;    // dxDBGrid1Item, ...
    std::string caption; // "E-mail", ...
    std::string field;   // Item, ...
    bool visible = false;
    int width = 0;
    int index = 0;       // position among the columns
    int groupIndex = -1; // grouping level, -1 when not grouped
    int sorted = SortNone;
};

// The eighteen columns in their default order, widths and visibility.
std::vector<GridColumn> defaultColumns();

// What the search panel holds.
struct SearchState {
    std::string field; // a caption of the search field list ("E-mail", ...); empty: none chosen
    std::string text;
    bool matchCase = false;
};

struct ViewState {
    int tab = TabInformation;
    std::vector<std::string> ticked; // ticked names of the group list
    bool showGroups = true;          // "Display the Following groups", else "Hide the following groups"
    int special = SpecialNone;
    SearchState search;
    std::vector<GridColumn> columns = defaultColumns();
    bool allowEditing = false; // in-line editing
    std::string indexField;    // with the record cache limited: the index the table is ordered by
};

} // namespace orv::views
