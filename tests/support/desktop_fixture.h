// The set-up the desktop's window tests share: a home whose new database the operator agrees to
// create, the main window started over it, a small list imported into a group, and a modal window
// of a menu command driven and closed. Header only: the desktop's tests link Qt, the rest do not.
#pragma once

#include "app/application.h"
#include "listdb/sql.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/modal_driver.h"
#include "views/import.h"

#include <QAction>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orv::test {

class DesktopWithList : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    // Starts the window (its database created in the home), sets the group list and imports the
    // addresses into one group.
    void startWithList(const std::vector<std::string> &groups, const std::vector<std::string> &addresses,
                       const std::string &group) {
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        ASSERT_TRUE(app.db.DatabaseOpen);
        app.settings.Cats = groups;
        views::Importer importer(*app.entries, app.progress);
        views::ImportOptions options;
        options.showSummary = false;
        options.defaultGroup = group;
        importer.Importfile(addresses, options);
        op.verifyDone();
    }
    void sql(const std::string &statement) { listdb::exec(app.db.handle(), statement); }

    // Triggers a menu action whose modal window is a Dialog; act drives it, then its Close button.
    template <class Dialog> void withDialog(const char *action, const std::function<void(Dialog &)> &act) {
        bool shown = false;
        whenModal([&](QWidget *w) {
            auto *dlg = qobject_cast<Dialog *>(w);
            ASSERT_NE(dlg, nullptr);
            shown = true;
            act(*dlg);
            dlg->btnClose->click();
        });
        frmmain->findChild<QAction *>(action)->trigger();
        EXPECT_TRUE(shown);
    }
};

} // namespace orv::test
