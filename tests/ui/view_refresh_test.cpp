// The list view follows the list: after each command that changes it the grid and the count caption
// show the list as it is; what another program commits meanwhile is noticed while the window is idle;
// a right click inside a selection of several rows keeps it.
#include "listdb/sql.h"
#include "support/cli_process.h"
#include "support/desktop_fixture.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/record_model.h"
#include "ui/views/tdlg_import.h"
#include "ui/views/tdx_grid.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QtTest/QTest>
#include <sys/stat.h>

namespace orv::test {
namespace {

// Helpers on the desktop fixture that reach the list panel's grid and its count label.
class ViewRefreshTest : public DesktopWithList {
protected:
    ui::ListViewPanel &list() { return *frmmain->listView; }
    ui::TdxDBGrid &grid() { return *list().dxDBGrid1; }
    std::string countCaption() { return list().lblcount->text().toStdString(); }
    int gridRows() { return grid().model()->rowCount(); }
    void showAllTab() {
        list().tbcDatabase->setCurrentIndex(views::TabAll);
        // The All tab alone does not reload the grid; showListAsItIs does.
        list().showListAsItIs();
    }
    // The Bounces cell of every row, top to bottom.
    std::vector<std::string> bouncesShown() {
        std::vector<std::string> out;
        for (int r = 0; r < gridRows(); ++r)
            out.push_back(grid().records()->cellText(r, "Bounces"));
        return out;
    }
};

// The cases run in order on one list: 3 rows to start, the reset keeps 3, the import adds 2 (5),
// the mail store adds 1 (6), the merge drops ann's second row (5), and deleting all leaves 0.
TEST_F(ViewRefreshTest, EveryListChangingCommandLeavesTheGridAndCountAsTheListIs) {
    struct Case {
        const char *name;
        std::function<void()> run;
        int rows;
        std::string caption;
    };
    // Declared before the cases because their lambdas capture it by reference.
    TempDir mail;
    const std::vector<Case> cases = {
        {"Reset Bounce Count for all Entries",
         [&] {
             // The bounces are set straight in the database and shown, so the reset command's
             // effect on the grid can be seen.
             sql("UPDATE mailist SET Bounces = 3");
             list().showListAsItIs();
             ASSERT_EQ(bouncesShown(), (std::vector<std::string>{"3", "3", "3"}));
             frmmain->findChild<QAction *>("ResetBounceCountforallEntries1Click")->trigger();
             EXPECT_EQ(bouncesShown(), (std::vector<std::string>{"0", "0", "0"}));
         },
         3, "  3 Records"},
        {"Import",
         [&] {
             home.write("more.txt", "dan@example.org\neve@example.org\n");
             // Registered before the command runs, since the import dialog's modal loop runs
             // inside trigger.
             whenModal([&](QWidget *w) {
                 auto *d = qobject_cast<ui::TdlgImport *>(w);
                 ASSERT_NE(d, nullptr);
                 d->chooseFile(QString::fromStdString(home.file("more.txt")));
                 d->edtcategory->setEditText("news");
                 d->btnOK->click();
             });
             op.expect(BoxKind::Information, Buttons::Ok, "Processing of 2 entries has been completed",
                       Answer::Ok);
             frmmain->findChild<QAction *>("ImportMailingListEntries1Click")->trigger();
         },
         5, "  5 Records"},
        {"Check Mail Store for New Entries",
         [&] {
             // Makes cur, new and tmp folders at the top and under .Lists, where one subscribe
             // message is then filed.
             for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
                 ::mkdir(mail.file(d).c_str(), 0700);
             mail.write(".Lists/new/1700000001.M1P1.host",
                        "From: fay@example.com\r\nTo: list@example.org\r\nSubject: subscribe\r\n"
                        "Date: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
             app.settings.MailStore.Path = mail.path();
             app.settings.ConfirmRequests = 0;
             app.settings.MailingListFolder = "Mail//Lists";
             frmmain->findChild<QAction *>("btngetoutlookClick")->trigger();
         },
         6, "  6 Records"},
        {"Merge All Groups",
         [&] {
             op.expect(BoxKind::Confirmation, Buttons::OkCancel,
                       "This process will convert all of your groups", Answer::Ok, true)
                 .expect(BoxKind::Confirmation, Buttons::YesNo,
                         "Are you sure you have backed up and are ready to continue?", Answer::Yes);
             frmmain->findChild<QAction *>("MergeAllCategories1Click")->trigger();
         },
         5, "  5 Records"}, // ann was in two groups
        {"Delete All Entries",
         [&] {
             op.expect(
                 BoxKind::Confirmation, Buttons::YesNo,
                 "This will delete all the entries in mailing list!  Are you sure you want to continue?",
                 Answer::Yes);
             frmmain->findChild<QAction *>("DeleteAllEntries1Click")->trigger();
         },
         0, "  0 Records"},
    };
    // The list starts with ann and bob in default.
    startWithList({"default", "news"}, {"ann@example.org", "bob@example.org"}, "default");
    // Ann's second row in news is the duplicate that merging all groups later removes.
    sql("INSERT INTO mailist (Item, Category) VALUES ('ann@example.org', 'news')");
    showAllTab();
    ASSERT_EQ(gridRows(), 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        op.verifyDone();
        EXPECT_EQ(app.db.countEntries(), c.rows);
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(countCaption(), c.caption);
        // After each command the grid's records must not be left paused.
        EXPECT_FALSE(grid().records()->paused());
    }
}

// Another process changes the database; while idle, the open window must notice the new entry and
// the new schedule.
TEST_F(ViewRefreshTest, ChangesByAnotherProgramAreShownWhileTheWindowIsIdle) {
    startWithList({"default"}, {"ann@example.org"}, "default");
    showAllTab();
    ASSERT_EQ(gridRows(), 1);
    ASSERT_FALSE(frmmain->tmrSchedSend.isActive());
    // Saved first, so the command-line process reads the same settings and database.
    app.saveSettings(); // the command line reads the same settings and database
    // The delay now comes from the real schedules, so the command-line schedule can arm the timer.
    frmmain->scheduledSendDelta = [this]() -> long long { return app.schedules().NextScheduleDelay(); };

    // The command line adds an entry and a schedule while the window is open.
    EXPECT_EQ(waitOrvantis(startOrvantis(home.path(), {"add", "bob@example.org"})), 0);
    // qWaitFor keeps the event loop running for up to 5 s, so the idle check gets its chance to
    // reload the grid.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gridRows() == 2; }, 5000));
    EXPECT_EQ(countCaption(), "  2 Records");

    home.write("body.txt", "Hello\n");
    // The start date is far in the future, so the schedule stays pending and the schedule timer
    // must be armed once it is noticed.
    EXPECT_EQ(waitOrvantis(startOrvantis(home.path(), {"--yes", "schedule", "add", "--subject", "News",
                                                       "--body-file", home.file("body.txt"), "--all",
                                                       "--method", "0", "--start", "2099-01-01 10:00"})),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frmmain->tmrSchedSend.isActive(); }, 5000));
    op.verifyDone();
}

TEST_F(ViewRefreshTest, RightClickOnASelectedRowKeepsTheSelectionAndElsewhereSelectsTheRow) {
    startWithList({"default"}, {"ann@example.org", "bob@example.org", "cat@example.org"}, "default");
    showAllTab();
    frmmain->resize(900, 600);
    ASSERT_EQ(gridRows(), 3);
    // Presses, hides the record menu the press opened, then releases on the same cell.
    auto rightClick = [&](int row, int column) {
        const QRect cell = grid().visualRect(grid().model()->index(row, column));
        // The release reaches the grid too (the menu is closed first, as a quick click may do).
        QTest::mousePress(grid().viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        list().mnuRecord->hide();
        QTest::mouseRelease(grid().viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    };
    // Whole rows, and single cells with in-line editing (the click lands in another column).
    for (bool inLine : {false, true}) {
        SCOPED_TRACE(inLine ? "in-line editing" : "rows");
        // Two passes: first whole rows are selected, then, with in-line editing, single cells are
        // selected and the right click lands in column 2.
        grid().setAllowEditing(inLine);
        grid().selectionModel()->select(
            QItemSelection(grid().model()->index(0, 0), grid().model()->index(1, 0)),
            QItemSelectionModel::ClearAndSelect |
                (inLine ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
        // Rows 0 and 1 are selected; selectedRowCount counts rows that have any selected part.
        ASSERT_EQ(grid().selectedRowCount(), 2);
        rightClick(1, 2);
        EXPECT_EQ(grid().selectedRowCount(), 2);
        // Row 2 is outside the selection, so the click there selects that row alone.
        rightClick(2, 2);
        EXPECT_EQ(grid().selectedRowCount(), 1);
        EXPECT_EQ(grid().selectedEntries(), views::Selection{*grid().records()->indexAt(2)});
    }
}

TEST_F(ViewRefreshTest, FirstGridFitsItsColumnsToTheirContentsAndSharesTheWidth) {
    // With no stored layout, the first grid sizes its columns from its rows; the window is resized
    // before the list is shown so that first layout uses the 1000-pixel width.
    QSettings().clear(); // no layout kept: the widths come from the rows
    frmmain->resize(1000, 600);
    startWithList({"default"}, {"a.very.long.address.of.somebody@subdomain.example.org", "bob@example.org"},
                  "default");
    showAllTab();
    ASSERT_EQ(gridRows(), 2);
    const int email = grid().records()->columnOf("Item");
    const int longest = grid().fontMetrics().horizontalAdvance(
        QString("a.very.long.address.of.somebody@subdomain.example.org"));
    // The email column is at least as wide as the long address's text in the grid's font.
    EXPECT_GE(grid().columnWidth(email), longest);
    int total = 0;
    for (int c = 0; c < grid().model()->columnCount(); ++c)
        if (!grid().isColumnHidden(c))
            total += grid().columnWidth(c);
    // The visible columns together fill the viewport, give or take 2 pixels.
    EXPECT_GE(total, grid().viewport()->width() - 2); // the columns share the whole width
    const QModelIndex bounces = grid().model()->index(0, grid().records()->columnOf("Bounces"));
    // The Bounces cells are right-aligned and vertically centred.
    EXPECT_EQ(grid().model()->data(bounces, Qt::TextAlignmentRole).toInt(),
              static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
}

} // namespace
} // namespace orv::test
