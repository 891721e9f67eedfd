// The list view's menus as data: which items are enabled, visible and ticked when a menu opens.
#pragma once

#include <optional>

namespace orv::views {

struct ListMenus {
    // Edit menu (and the record menu's copies)
    bool changeGroup = false, resetBounces = false, sendingRights = false, deleteRecord = false,
         moveToBlocked = false, allowEditing = false;
    bool sendingRightsVisible = false;
    bool canSendTicked = false, cannotSendTicked = false;
    bool allowEditingTicked = false;
    // View menu
    bool sorting = false, showGroupPanel = false, columnSelector = false;
    bool showGroupPanelVisible = true, showGroupPanelTicked = false;
    // Record menu
    bool taggedStatusVisible = false;
};

struct ListMenuInput {
    int tab = 0;
    int selectedRows = 0;
    bool userSending = false;              // UserSending
    std::optional<bool> currentSendRights; // the current record's SendRights, none without a record
    bool allowEditing = false;             // the in-line editing tick
    bool limitDBCache = false;             // the grouping panel is hidden with a limited cache
    bool groupPanelShown = false;
    bool taggedColumnShown = false;
};

ListMenus listMenus(const ListMenuInput &in);

} // namespace orv::views
