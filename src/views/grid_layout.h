// The grid's saved layout as key/value texts under the program's per-user key: the four grid values
// and, per column subkey, Visible, Index, GroupIndex, Width and Sorted (numbers in decimal, booleans
// "0" / "1"). The desktop keeps them in its per-user settings store.
#pragma once

#include "views/view_state.h"

#include <map>
#include <string>

namespace orv::views {

// "ShowGroupPanel" and so on directly; "dxDBGrid1Item/Visible" for a column's values.
using LayoutValues = std::map<std::string, std::string>;

struct GridFlags {
    bool showGroupPanel = false, flatStyle = true, autoWidth = true, autoPreview = false;
};

LayoutValues SaveGridLayout(const ViewState &state, const GridFlags &flags);
// Reads each column's values, each defaulting to the column's current value. With the record cache
// limited, GroupIndex and Sorted are not read and the E-mail column gets the descending mark (the
// table's default index is on Item). FlatStyle, AutoWidth and AutoPreview are not read back.
void LoadGridLayout(const LayoutValues &values, ViewState &state, bool limitDBCache);

} // namespace orv::views
