// Grouping levels: the columns with a level >= 0, renumbered from 0 after every change.
#include "views/grid_grouping.h"

#include "views/grid_sorting.h"

#include <algorithm>

namespace orv::views {

namespace {
// Collects the grouped columns (groupIndex >= 0) sorted by level; stable_sort keeps columns
// sharing a level in column order, so renumber can then make the levels distinct.
std::vector<GridColumn *> byLevel(ViewState &state) {
    std::vector<GridColumn *> out;
    for (auto &c : state.columns)
        if (c.groupIndex >= 0)
            out.push_back(&c);
    std::stable_sort(out.begin(), out.end(),
                     [](const GridColumn *a, const GridColumn *b) { return a->groupIndex < b->groupIndex; });
    return out;
}

// Gives each column its position in the vector as its level, which closes any gaps left by a
// removed level.
void renumber(const std::vector<GridColumn *> &levels) {
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i]->groupIndex = static_cast<int>(i);
}
} // namespace

std::vector<std::string> groupedFields(const ViewState &state) {
    std::vector<std::string> out;
    for (const GridColumn *c : byLevel(const_cast<ViewState &>(state)))
        out.push_back(c->field);
    return out;
}

bool groupByColumn(ViewState &state, const std::string &column, int level) {
    GridColumn *c = findColumn(state, column);
    if (!c)
        return false;
    // The column is taken out first so that its old level does not count. With levels A0 B1 C2,
    // groupByColumn(C, 0) erases C, inserts it at 0 and renumbers to C0 A1 B2.
    auto levels = byLevel(state);
    levels.erase(std::remove(levels.begin(), levels.end(), c), levels.end());
    if (level < 0 || level > static_cast<int>(levels.size()))
        level = static_cast<int>(levels.size());
    levels.insert(levels.begin() + level, c);
    renumber(levels);
    return true;
}

bool ungroupColumn(ViewState &state, const std::string &column) {
    GridColumn *c = findColumn(state, column);
    if (!c || c->groupIndex < 0)
        return false;
    c->groupIndex = -1;
    // byLevel now skips the ungrouped column, so the levels above it each move down by one.
    renumber(byLevel(state));
    return true;
}

} // namespace orv::views
