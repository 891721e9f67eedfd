// The information page's top panel: the figures of the open database and the rename link.
#include "app/application.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/info_page.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

TEST(InfoPageTest, ShowsTheOpenDatabaseAndRenamesIt) {
    TempDir home;
    ScriptedOperator op;
    app::Application app(op, home.path());
    ui::Tfrmmain frmmain(app);
    // The home folder starts empty, so start-up finds no database and asks whether to create one.
    // The scripted Yes must be queued before startMainWindow, because the question comes during
    // start-up.
    op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
              Answer::Yes, true);
    ui::startMainWindow(app, frmmain);
    ui::TpnlInfo &info = *frmmain.pnlInfo;
    EXPECT_EQ(info.lblDBName->text(), "Default Database");
    EXPECT_EQ(info.lblRecordCount->text(), "0");
    // The group count is compared with whatever categories the settings hold, so the test does not
    // depend on the default group list.
    EXPECT_EQ(info.lblGroups->text(), QString::number(app.settings.Cats.size()));
    // The new database is created in the DB/ subfolder of the home path, and the folder label
    // shows that path in its tooltip.
    EXPECT_EQ(info.lblFolder->toolTip().toStdString(), home.path() + "DB/");
    // The scripted answer to the "Database Name" prompt is consumed by the rename click. The new
    // name must then appear both on the label and in the application's database record.
    op.expectInput("Database Name", std::string("Club list"));
    info.lblRenameClick();
    op.verifyDone();
    EXPECT_EQ(info.lblDBName->text(), "Club list");
    EXPECT_EQ(app.db.DatabaseName, "Club list");
}

} // namespace
} // namespace orv::test
