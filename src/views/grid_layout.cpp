// The layout store's texts: every value written as text, read back with the current value as default.
#include "views/grid_layout.h"
#include "core/logs.h"

#include <algorithm>

namespace orv::views {

namespace {
// Leaves target unchanged when the key is absent, when the text is not wholly a number ("12px"
// uses 2 of 4 characters), or when stoi throws on text that is not a number or out of range.
void readInt(const LayoutValues &v, const std::string &key, int &target) {
    auto it = v.find(key);
    if (it == v.end())
        return;
    try {
        size_t used = 0;
        int n = std::stoi(it->second, &used);
        if (used == it->second.size())
            target = n;
    } catch (const std::exception &) {
        core::debugCaught("LoadGridLayout");
    }
}

// Seeded with the current value, so a missing key keeps it; any nonzero number reads as true.
void readBool(const LayoutValues &v, const std::string &key, bool &target) {
    int n = target ? 1 : 0;
    readInt(v, key, n);
    target = n != 0;
}
} // namespace

LayoutValues SaveGridLayout(const ViewState &state, const GridFlags &flags) {
    LayoutValues v;
    v["ShowGroupPanel"] = flags.showGroupPanel ? "1" : "0";
    v["FlatStyle"] = flags.flatStyle ? "1" : "0";
    v["AutoWidth"] = flags.autoWidth ? "1" : "0";
    v["AutoPreview"] = flags.autoPreview ? "1" : "0";
    for (const auto &c : state.columns) {
        v[c.name + "/Visible"] = c.visible ? "1" : "0";
        v[c.name + "/Index"] = std::to_string(c.index);
        v[c.name + "/GroupIndex"] = std::to_string(c.groupIndex);
        v[c.name + "/Width"] = std::to_string(c.width);
        v[c.name + "/Sorted"] = std::to_string(c.sorted);
    }
    return v;
}

void LoadGridLayout(const LayoutValues &values, ViewState &state, bool limitDBCache) {
    for (auto &c : state.columns) {
        readBool(values, c.name + "/Visible", c.visible);
        readInt(values, c.name + "/Index", c.index);
        // With the cache limited, every column's grouping is cleared whatever was saved.
        if (!limitDBCache)
            readInt(values, c.name + "/GroupIndex", c.groupIndex);
        else
            c.groupIndex = -1;
        readInt(values, c.name + "/Width", c.width);
        if (!limitDBCache) {
            readInt(values, c.name + "/Sorted", c.sorted);
            // Keeps a saved mark within 0..2; a saved "5" becomes 2.
            c.sorted = std::clamp(c.sorted, 0, 2);
        } else {
            // Only the Item column gets the descending mark, which stands for the table's default
            // Item index set just below.
            c.sorted = c.field == "Item" ? SortDescending : SortNone;
        }
    }
    if (limitDBCache)
        state.indexField = "Item";
}

} // namespace orv::views
