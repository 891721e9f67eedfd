// Taking in the settings and the group list as other programs left them.
#include "options/settings_refresh.h"

#include "app/application.h"
#include "core/files.h"
#include "core/settings_files.h"
#include "core/shared_list.h"

namespace orv::options {

// The group merge runs whether or not Refresh read Settings.ini. It needs an open database with a
// folder and a Cats.txt read Ok. The merge uses GroupsAtOpen as its base, and the sorted file then
// becomes the base for the next refresh.
bool refreshSettings(app::Application &app) {
    const bool read = app.settings.Refresh();
    listdb::Database &db = app.db;
    if (db.DatabaseOpen && !db.folder().empty()) {
        std::vector<std::string> current;
        if (core::readLineList(core::fileInFolder(db.folder(), "Cats.txt"), current) == core::FileRead::Ok) {
            core::sortListItems(current);
            app.settings.Cats = core::mergeSharedList(db.GroupsAtOpen, app.settings.Cats, current);
            db.GroupsAtOpen = std::move(current);
            app.settings.UpdateCategoryListBoxes();
        }
    }
    return read;
}

} // namespace orv::options
