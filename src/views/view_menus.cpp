// The menus' rules: commands on rows need a tab with a grid and a selection.
#include "views/view_menus.h"

namespace orv::views {

ListMenus listMenus(const ListMenuInput &in) {
    ListMenus m;
    const bool grid = in.tab != 0;
    const bool rows = grid && in.selectedRows > 0;
    m.changeGroup = m.resetBounces = m.deleteRecord = m.moveToBlocked = rows;
    m.sendingRights = rows && in.userSending;
    m.sendingRightsVisible = in.userSending;
    m.canSendTicked = in.currentSendRights.value_or(false);
    m.cannotSendTicked = in.currentSendRights.has_value() && !*in.currentSendRights;
    m.allowEditing = grid;
    m.allowEditingTicked = in.allowEditing;
    m.sorting = m.showGroupPanel = m.columnSelector = grid;
    m.showGroupPanelVisible = !in.limitDBCache;
    m.showGroupPanelTicked = in.groupPanelShown;
    m.taggedStatusVisible = in.taggedColumnShown;
    return m;
}

} // namespace orv::views
