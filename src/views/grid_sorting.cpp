// Sorting: the marks live in the column layout (0 none, 1 descending, 2 ascending) as it is saved.
#include "views/grid_sorting.h"

#include "core/text.h"

namespace orv::views {

GridColumn *findColumn(ViewState &state, const std::string &nameOrCaption) {
    for (auto &c : state.columns)
        if (core::sameText(c.name, nameOrCaption) || core::sameText(c.caption, nameOrCaption) ||
            core::sameText(c.field, nameOrCaption))
            return &c;
    return nullptr;
}

namespace {
void clearOtherMarks(ViewState &state, const GridColumn *keep) {
    for (auto &c : state.columns)
        if (&c != keep)
            c.sorted = SortNone;
}
} // namespace

void headerClickInMemory(ViewState &state, const std::string &column) {
    GridColumn *c = findColumn(state, column);
    if (!c)
        return;
    clearOtherMarks(state, c);
    c->sorted = c->sorted == SortAscending ? SortDescending : SortAscending;
}

void sortingMenuClick(ViewState &state, const std::string &column) {
    headerClickInMemory(state, column); // the same toggle: ascending to descending, else ascending
}

bool sortingMenuTicked(ViewState &state, const std::string &column) {
    GridColumn *c = findColumn(state, column);
    return c && c->sorted != SortNone;
}

bool hasIndex(const std::string &field) {
    for (const char *f : {"Item", "Name", "Category", "Bounces"})
        if (core::sameText(field, f))
            return true;
    return false;
}

bool dxDBGrid1ColumnClick(ViewState &state, const std::string &column) {
    GridColumn *c = findColumn(state, column);
    // Refused up front: an order the table has no index for would fail and be ignored anyway.
    if (!c || !hasIndex(c->field))
        return false;
    clearOtherMarks(state, c);
    if (c->sorted == SortDescending) {
        state.indexField.clear();
        c->sorted = SortNone;
    } else {
        state.indexField = c->field;
        c->sorted = SortDescending;
    }
    return true;
}

RecordOrder recordOrder(const ViewState &state, bool limitDBCache) {
    if (limitDBCache)
        return {state.indexField, false};
    for (const auto &c : state.columns)
        if (c.sorted != SortNone)
            return {c.field, c.sorted == SortDescending};
    return {};
}

} // namespace orv::views
