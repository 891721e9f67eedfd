// The grid's columns with their default captions, fields, visibility and widths.
#include "views/view_state.h"

namespace orv::views {

// Returns a fresh copy of the table on each call. groupIndex stays -1 and sorted stays SortNone,
// and only the first four columns are visible.
std::vector<GridColumn> defaultColumns() {
    struct Def {
        const char *name, *caption, *field;
        bool visible;
        int width;
    };
    static const Def kDefs[] = {
        {"dxDBGrid1Item", "E-mail", "Item", true, 123},
        {"dxDBGrid1Name", "Full Name", "Name", true, 124},
        {"dxDBGrid1Category", "Group", "Category", true, 102},
        {"dxDBGrid1Bounces", "Bounces", "Bounces", true, 52},
        {"dxDBGrid1Comments", "Details", "Comments", false, 84},
        {"dxDBGrid1InsertDate", "Insert Date", "InsertDate", false, 87},
        {"dxDBGrid1Salutation", "First Name", "Salutation", false, 120},
        {"dxDBGrid1Surname", "Surname", "Surname", false, 120},
        {"dxDBGrid1Company", "Company", "Company", false, 237},
        {"dxDBGrid1Address", "Address", "Address", false, 284},
        {"dxDBGrid1City", "City", "City", false, 120},
        {"dxDBGrid1State", "State", "State", false, 50},
        {"dxDBGrid1ZIP", "ZIP", "ZIP", false, 50},
        {"dxDBGrid1Country", "Country", "Country", false, 120},
        {"dxDBGrid1SendRights", "Can Send", "SendRights", false, 77},
        {"dxDBGrid1NewUser", "New User", "NewUser", false, 77},
        {"dxDBGrid1Tagged", "Tagged", "Tagged", false, 77},
        {"dxDBGrid1LastBounce", "Last Bounce", "LastBounce", false, 52},
    };
    std::vector<GridColumn> out;
    int i = 0;
    for (const Def &d : kDefs) {
        GridColumn c;
        c.name = d.name;
        c.caption = d.caption;
        c.field = d.field;
        c.visible = d.visible;
        c.width = d.width;
        // Positions follow table order (0 to 17), so reordering kDefs changes the default column
        // order.
        c.index = i++;
        out.push_back(c);
    }
    return out;
}

} // namespace orv::views
