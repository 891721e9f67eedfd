// The window on a list kept on a PostgreSQL server follows it: what another program (the command
// line of another desk, a cron job) commits there is shown while the window is idle, without any
// command of its own, and the window's own commands redraw the grid as on a folder's list.
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/postgres.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/tdx_grid.h"

#include <QAction>
#include <QLabel>
#include <QTabBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

TEST(ServerListWindow, ShowsWhatAnotherProgramCommitsAndRedrawsAfterItsOwnCommands) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir home;
    const std::string withPassword = pg.uriWithPassword(uri.substr(uri.rfind('/') + 1));
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", withPassword}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"db", "open", withPassword}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"add", "ann@example.org"}).exitCode, 0);

    ScriptedOperator op;
    app::Application app{op, home.path()};
    ui::Tfrmmain frmmain(app);
    ui::startMainWindow(app, frmmain);
    ASSERT_TRUE(app.db.DatabaseOpen);
    ASSERT_EQ(app.db.store().engine(), std::string("PostgreSQL"));
    frmmain.scheduledSendDelta = [&app]() -> long long { return app.schedules().NextScheduleDelay(); };
    ui::ListViewPanel &list = *frmmain.listView;
    list.tbcDatabase->setCurrentIndex(views::TabAll);
    list.showListAsItIs();
    auto gridRows = [&] { return list.dxDBGrid1->model()->rowCount(); };
    ASSERT_EQ(gridRows(), 1);
    ASSERT_FALSE(frmmain.tmrSchedSend.isActive());

    // Another program adds an entry and a schedule on the same list while the window is open.
    EXPECT_EQ(waitOrvantis(startOrvantis(home.path(), {"add", "bob@example.org"})), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gridRows() == 2; }, 10000));
    EXPECT_EQ(list.lblcount->text().toStdString(), "  2 Records");
    home.write("body.txt", "Hello\n");
    EXPECT_EQ(waitOrvantis(startOrvantis(home.path(), {"--yes", "schedule", "add", "--subject", "News",
                                                       "--body-file", home.file("body.txt"), "--all",
                                                       "--method", "0", "--start", "2099-01-01 10:00"})),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frmmain.tmrSchedSend.isActive(); }, 10000));

    // The window's own command shows the list as it is when it ends.
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "This will delete all the entries in mailing list!  Are you sure you want to continue?",
              Answer::Yes);
    frmmain.findChild<QAction *>("DeleteAllEntries1Click")->trigger();
    EXPECT_EQ(gridRows(), 0);
    EXPECT_EQ(list.lblcount->text().toStdString(), "  0 Records");
    op.verifyDone();
}

} // namespace
} // namespace orv::test
