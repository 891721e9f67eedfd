// The list view in the main window over five entries: every tab and special search with its rows,
// caption and buttons, the bulk buttons, in-line editing through the entry rules, deleting with its
// question, copying, sorting by a header click, a check-box cell, and start-up restoring the last
// view and the grid layout; a jump to the end right after a sort, and another database opened while
// the grid shows this one.
#include "app/application.h"
#include "core/dates.h"
#include "listdb/create_tables.h"
#include "listdb/open_database.h"
#include "listdb/sql.h"
#include "modal_driver.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/info_page.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/record_model.h"
#include "ui/views/search_panel.h"
#include "ui/views/tdlg_export.h"
#include "ui/views/tdx_grid.h"
#include "ui/views/tdx_group_panel.h"
#include "views/import.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest/QTest>
#include <fstream>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// The scripted operator that also runs a check while each box is shown.
struct WatchingOperator : ScriptedOperator {
    // An optional hook, run each time a box is asked for and before the scripted answer is
    // returned. It lets a test look at the grid while a question is "on screen".
    std::function<void()> duringBox;
    Answer messageBox(BoxKind kind, Buttons buttons, const std::string &text) override {
        if (duringBox)
            duringBox();
        return ScriptedOperator::messageBox(kind, buttons, text);
    }
};

// The fixture builds five entries whose flags differ, so that each tab and special search picks a
// known set. ann is new and named Ann Smith; bob has no sending rights and is in silver; cat has 7
// bounces; dan is tagged, in bronze and inserted today; eve is in silver. ann and cat keep gold.
class ListViewTest : public ::testing::Test {
protected:
    TempDir home;
    WatchingOperator op;
    // The application is held by pointer, so that restart tests can destroy it and build a new one
    // over the same home folder.
    std::unique_ptr<app::Application> app = std::make_unique<app::Application>(op, home.path());
    std::unique_ptr<ui::Tfrmmain> frmmain;
    ui::ListViewPanel *list = nullptr;

    void SetUp() override {
        QSettings().clear(); // no layout of an earlier test
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        start();
        ASSERT_TRUE(app->db.DatabaseOpen);
        // The groups are replaced after start-up, so the group list the tests tick holds exactly
        // bronze, gold and silver.
        app->settings.Cats = {"bronze", "gold", "silver"};
        app->settings.BounceMax = 0;
        views::Importer importer(*app->entries, app->progress);
        views::ImportOptions options;
        options.showSummary = false;
        options.defaultGroup = "gold";
        importer.Importfile(std::vector<std::string>{"Ann Smith <ann@example.org>", "bob@example.org",
                                                     "cat@example.org", "dan@example.org", "eve@example.org"},
                            options);
        // Every row is first reset to a known baseline. Its old insert date keeps every entry out
        // of the last seven days except dan, which is set to today below.
        sql("UPDATE mailist SET NewUser = 0, SendRights = 1, Tagged = 0, Bounces = 0, "
            "InsertDate = '2020-01-01 00:00:00'");
        sql("UPDATE mailist SET NewUser = 1 WHERE Item = 'ann@example.org'");
        sql("UPDATE mailist SET SendRights = 0, Category = 'silver' WHERE Item = 'bob@example.org'");
        sql("UPDATE mailist SET Bounces = 7 WHERE Item = 'cat@example.org'");
        sql("UPDATE mailist SET Tagged = 1, Category = 'bronze', InsertDate = '" +
            views::dateTimeOfSerial(core::nowDaySerial()) + "' WHERE Item = 'dan@example.org'");
        sql("UPDATE mailist SET Category = 'silver' WHERE Item = 'eve@example.org'");
        op.verifyDone();
    }
    // Builds a fresh main window over the current application and refreshes the list pointer.
    // Restart tests call it again after rebuilding app.
    void start() {
        frmmain = std::make_unique<ui::Tfrmmain>(*app);
        list = frmmain->listView;
        ui::startMainWindow(*app, *frmmain);
    }
    // Writes straight to the table with raw SQL, bypassing the entry rules, so that fixture values
    // can be set freely.
    void sql(const std::string &statement) { listdb::exec(app->db.handle(), statement); }
    ui::TdxDBGrid &grid() { return *list->dxDBGrid1; }
    // The addresses the grid shows, top to bottom.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int r = 0; r < grid().model()->rowCount(); ++r)
            out.push_back(grid().records()->cellText(r, "Item"));
        return out;
    }
    std::string caption() { return list->lblcount->text().toStdString(); }
    void selectRows(std::initializer_list<int> rows) {
        // The old selection is cleared first, and each index is selected with the Rows flag, so
        // whole rows are selected as a user's click would select them.
        grid().clearSelection();
        for (int r : rows)
            grid().selectionModel()->select(grid().model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A grid column dragged onto a widget (the grouping panel, or the grid's rows), at its middle
    // or at its left edge.
    static void dropColumn(QWidget *target, const char *column, bool leftEdge = false) {
        // The payload that a header drag would carry, built from the grid column's object name and
        // owned here for the length of the fake drag.
        std::unique_ptr<QMimeData> mime(ui::TdxGroupPanel::columnMime(column));
        // A drop at x = 1 lands before any grouping buttons already on the panel; a drop at the
        // middle lands after them.
        const QPointF at(leftEdge ? 1.0 : target->width() / 2.0, target->height() / 2.0);
        // The enter event is sent before the drop, as in a real drag, so the target can accept the
        // drag before it receives the drop.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }
    // Each row: a group row's text, or an entry's address.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        const int textColumn = grid().records()->columnOf("Item");
        for (int r = 0; r < grid().model()->rowCount(); ++r)
            out.push_back(grid().records()->groupRow(r)
                              ? grid().model()->index(r, textColumn).data().toString().toStdString()
                              : grid().records()->cellText(r, "Item"));
        return out;
    }
    std::string column(const std::string &item, const std::string &field) {
        listdb::Statement s(app->db.handle(), "SELECT " + field + " FROM mailist WHERE Item = ?1");
        s.bind(1, item);
        // Returns "(none)" when no row has that address, which the tests use to confirm a
        // deletion.
        return s.step() ? s.getText(0) : "(none)";
    }
};

// All cases run in order on one window, each switching the tab and filter state that the previous
// case left. Tabs 1, 2 and 4 are the whole list, group selection and special searches; tab 0 is
// the information page.
TEST_F(ListViewTest, EveryTabAndSpecialSearchShowsItsRowsCaptionAndButtons) {
    struct Case {
        const char *name;
        int tab;
        std::vector<const char *> ticked;
        bool hide;
        int special;
        std::vector<std::string> rows;
        std::string caption;
        bool buttonsVisible;
        std::string sel, all;
    };
    const std::vector<std::string> all = {"ann@example.org", "bob@example.org", "cat@example.org",
                                          "dan@example.org", "eve@example.org"};
    // The whole list captions as "  N Records", and any filtered view as "  Found N Records.
    // Total DB Records: 5". Worked example: gold holds ann and cat; hiding gold and silver drops
    // ann, cat, bob and eve, leaving only dan in bronze.
    const Case cases[] = {
        {"whole list", 1, {}, false, -1, all, "  5 Records", true, "", ""},
        {"no group ticked", 2, {}, false, -1, all, "  5 Records", true, "", ""},
        {"gold shown",
         2,
         {"gold"},
         false,
         -1,
         {"ann@example.org", "cat@example.org"},
         "  Found 2 Records.  Total DB Records: 5",
         true,
         "",
         ""},
        {"gold and silver hidden",
         2,
         {"gold", "silver"},
         true,
         -1,
         {"dan@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         true,
         "",
         ""},
        {"new entries",
         4,
         {},
         false,
         0,
         {"ann@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         true,
         "Mark Viewed",
         "Mark All Viewed"},
        {"last seven days",
         4,
         {},
         false,
         1,
         {"dan@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         false,
         "",
         ""},
        {"without sending rights",
         4,
         {},
         false,
         2,
         {"bob@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         true,
         "Allow Sending",
         "Allow All Sending"},
        {"frequent bounces",
         4,
         {},
         false,
         3,
         {"cat@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         true,
         "Delete Entry",
         "Delete All"},
        {"tagged",
         4,
         {},
         false,
         4,
         {"dan@example.org"},
         "  Found 1 Records.  Total DB Records: 5",
         true,
         "Clear Tag",
         "Clear All Tags"},
        {"no special search", 4, {}, false, -1, all, "  Found 5 Records.  Total DB Records: 5", true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list->tbcDatabase->setCurrentIndex(c.tab);
        if (c.tab == 2) {
            (c.hide ? list->rdbnotfilter : list->rdbfilter)->click();
            for (int i = 0; i < list->cbxGroups->count(); ++i) {
                QListWidgetItem *item = list->cbxGroups->item(i);
                const bool tick = std::find_if(c.ticked.begin(), c.ticked.end(), [&](const char *g) {
                                      return item->text() == g;
                                  }) != c.ticked.end();
                item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
            }
            frmmain->DoIdle(); // the ticks apply at the next idle moment
        }
        if (c.tab == 4)
            list->cmbOtherSearch->setCurrentIndex(c.special);
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(caption(), c.caption);
        EXPECT_TRUE(grid().isVisible());
        EXPECT_FALSE(list->pnlInfo->isVisible());
        EXPECT_EQ(list->pnlGroups->isVisible(), c.tab == 2);
        EXPECT_EQ(list->pnlOther->isVisible(), c.tab == 4);
        if (c.tab == 4) {
            // The action buttons are hidden for the last-seven-days search. For every other search
            // they stay visible, and they are enabled only while a search is chosen.
            EXPECT_EQ(list->btnSel->isVisible(), c.buttonsVisible);
            EXPECT_EQ(list->btnSel->isEnabled(), c.special >= 0);
            if (!c.sel.empty()) {
                EXPECT_EQ(list->btnSel->text().toStdString(), c.sel);
                EXPECT_EQ(list->btnAll->text().toStdString(), c.all);
            }
        }
    }
    // The information tab hides the grid and the status bar and shows the information panel in
    // their place.
    list->tbcDatabase->setCurrentIndex(0);
    EXPECT_FALSE(grid().isVisible());
    EXPECT_FALSE(list->pnlStatus->isVisible());
    EXPECT_TRUE(list->pnlInfo->isVisible());
    op.verifyDone();
}

TEST_F(ListViewTest, SpecialSearchButtonsActOnTheSelectionOrOnEveryEntry) {
    // ann and bob are tagged in addition to dan, so the tagged search shows three rows, with bob
    // at row 1.
    sql("UPDATE mailist SET Tagged = 1 WHERE Item IN ('ann@example.org', 'bob@example.org')");
    list->tbcDatabase->setCurrentIndex(4);
    list->cmbOtherSearch->setCurrentIndex(4);
    ASSERT_EQ(shown(), (std::vector<std::string>{"ann@example.org", "bob@example.org", "dan@example.org"}));
    selectRows({1});
    // Only the selected row loses its tag, and it leaves the tagged view at once.
    list->btnSel->click(); // "Clear Tag" on bob only
    EXPECT_EQ(shown(), (std::vector<std::string>{"ann@example.org", "dan@example.org"}));
    list->btnAll->click(); // "Clear All Tags"
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(caption(), "  Found 0 Records.  Total DB Records: 5");

    // The bounces search now shows only cat. Delete All asks with the count of shown entries and
    // then removes cat, so the total falls to 4 while the tagged view stays empty.
    list->cmbOtherSearch->setCurrentIndex(3); // frequent bounces: delete all shown, after the question
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 1 selected entries?", Answer::Yes);
    list->btnAll->click();
    op.verifyDone();
    // "(none)" confirms the row is gone from the table, not just hidden from the view.
    EXPECT_EQ(column("cat@example.org", "Item"), "(none)");
    EXPECT_EQ(caption(), "  Found 0 Records.  Total DB Records: 4");
}

// Every case edits row 0 of the whole list. A refused value must leave the previous value both in
// the grid and in the table; an accepted one must be stored as typed.
TEST_F(ListViewTest, InLineEditingGoesThroughTheEntryRules) {
    struct Case {
        const char *field;
        const char *typed;
        const char *refusal; // the message shown, none when stored
        std::string stored;  // the value in the table afterwards
    };
    const Case cases[] = {
        {"Item", "not-an-address", "The e-mail address, not-an-address, does not appear to be valid.",
         "ann@example.org"},
        {"Item", "ann.new@example.org", nullptr, "ann.new@example.org"},
        {"Bounces", "-2", "'-2' is not a valid integer value", "0"},
        {"Bounces", "3", nullptr, "3"},
        {"Name", "Ann Jones", nullptr, "Ann Jones"},
    };
    list->tbcDatabase->setCurrentIndex(1);
    // Editing is switched on through its menu action, and the grid changes from row to cell
    // selection. The second trigger at the end switches editing off and restores row selection.
    frmmain->findChild<QAction *>("mkAllowEditingClick")->trigger();
    ASSERT_TRUE(list->view.state.allowEditing);
    EXPECT_EQ(grid().selectionBehavior(), QAbstractItemView::SelectItems);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        if (c.refusal)
            op.expect(BoxKind::Information, Buttons::Ok, c.refusal, Answer::Ok);
        const QModelIndex cell = grid().model()->index(0, grid().records()->columnOf(c.field));
        grid().setCurrentIndex(cell);
        grid().edit(cell);
        // The editor is looked up as the focus widget first. If focus is elsewhere, the test falls
        // back to searching the viewport for the line edit.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor)
            editor = grid().viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits through a queued call
        op.verifyDone();
        const std::string shownValue = grid().records()->cellText(0, c.field);
        EXPECT_EQ(shownValue, c.stored);
        listdb::Statement s(app->db.handle(),
                            "SELECT " + std::string(c.field) + " FROM mailist WHERE \"Index\" = ?1");
        // The row's Index key is used so that the table check follows the same entry, even after
        // its address has been changed.
        s.bind(1, *grid().records()->indexAt(0));
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.getText(0), c.stored);
    }
    frmmain->findChild<QAction *>("mkAllowEditingClick")->trigger();
    EXPECT_EQ(grid().selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(ListViewTest, DeleteKeyAsksThenDeletesTheSelectedRows) {
    list->tbcDatabase->setCurrentIndex(1);
    // Rows 0 and 2 are ann and cat, so the question names 2 entries, and a Yes leaves bob, dan and
    // eve.
    selectRows({0, 2});
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 2 selected entries?", Answer::No);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    op.verifyDone();
    EXPECT_EQ(shown().size(), 5u);

    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 2 selected entries?", Answer::Yes);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    op.verifyDone();
    EXPECT_EQ(shown(), (std::vector<std::string>{"bob@example.org", "dan@example.org", "eve@example.org"}));
    EXPECT_EQ(caption(), "  3 Records");

    grid().clearSelection();
    QTest::keyClick(&grid(), Qt::Key_Delete); // nothing selected: a beep, no question
    // The operator counts the beeps, which shows the empty selection was noticed and that no
    // question was asked.
    EXPECT_EQ(op.beeps, 1);
}

TEST_F(ListViewTest, CopyKeysPutTheSelectedRowsOnTheClipboard) {
    list->tbcDatabase->setCurrentIndex(1);
    // The window is made active so the control-key shortcuts are delivered to the grid.
    frmmain->activateWindow();
    QApplication::setActiveWindow(frmmain.get());
    for (Qt::Key key : {Qt::Key_C, Qt::Key_K}) {
        QApplication::clipboard()->clear();
        selectRows({0, 1});
        grid().setFocus();
        QTest::keyClick(&grid(), key, Qt::ControlModifier);
        // Both Ctrl+C and Ctrl+K copy the selected rows joined by newlines, with no trailing
        // newline. An entry with a name copies as "Name <address>", and one without copies as the
        // bare address.
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                  "Ann Smith <ann@example.org>\nbob@example.org");
    }
    // Ctrl+A selects every entry, all five of them.
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid().selectedEntries().size(), 5u);
}

TEST_F(ListViewTest, HeaderClicksSortAndCheckBoxCellsToggle) {
    list->tbcDatabase->setCurrentIndex(1);
    const int name = grid().records()->columnOf("Name");
    const int bounces = grid().records()->columnOf("Bounces");
    // The column is unhidden first, because a hidden section has no position to click. The click
    // lands 5 pixels inside the column's left edge.
    auto clickHeader = [&](int column) {
        QHeaderView *header = grid().horizontalHeader();
        header->setSectionHidden(column, false);
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(bounces);
    EXPECT_EQ(shown().back(), "cat@example.org"); // ascending: 7 bounces last
    clickHeader(bounces);
    EXPECT_EQ(shown().front(), "cat@example.org");
    clickHeader(name);
    EXPECT_EQ(shown().back(), "ann@example.org"); // the only full name; empty names first

    const int tagged = grid().records()->columnOf("Tagged");
    grid().setColumnHidden(tagged, false);
    // The row is found through bob's entry, because the sorts above have moved it.
    const int row = grid().records()->rowOf(*app->entries->LocateEmailAddress("bob@example.org"));
    const QRect cell = grid().visualRect(grid().model()->index(row, tagged));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
    // One click on the check-box cell sets Tagged from 0 to 1 in the table, and the cell then
    // shows "True".
    EXPECT_EQ(column("bob@example.org", "Tagged"), "1");
    EXPECT_EQ(grid().model()->data(grid().model()->index(row, tagged)).toString(), "True");
}

TEST_F(ListViewTest, SearchPanelRunsNewSearchesAndSearchesWithinResultsAndEnterStartsAfresh) {
    // bob and cat get the company Acme, and bob's name becomes SMITH Bob, so case matters in the
    // name searches.
    sql("UPDATE mailist SET Company = 'Acme' WHERE Item IN ('bob@example.org', 'cat@example.org')");
    sql("UPDATE mailist SET Name = 'SMITH Bob' WHERE Item = 'bob@example.org'");
    struct Case {
        const char *field, *text;
        bool matchCase;
        enum { Button, Within, Enter } how;
        std::vector<std::string> rows;
    };
    // Worked through in order: "smith" without case matches Ann Smith and SMITH Bob; with case it
    // matches neither, while "Smith" matches ann. An empty company matches the three entries
    // without Acme. "N@" within those keeps ann and dan. Enter then searches afresh for "t@",
    // finding cat. Case-sensitive "acme" within that finds nothing.
    const Case cases[] = {
        {"Full Name", "smith", false, Case::Button, {"ann@example.org", "bob@example.org"}},
        {"Full Name", "smith", true, Case::Button, {}},
        {"Full Name", "Smith", true, Case::Button, {"ann@example.org"}},
        {"Company", "", false, Case::Button, {"ann@example.org", "dan@example.org", "eve@example.org"}},
        {"E-mail", "N@", false, Case::Within, {"ann@example.org", "dan@example.org"}},
        // Enter always starts a new search, also after a search within the results.
        {"E-mail", "t@", false, Case::Enter, {"cat@example.org"}},
        {"Company", "acme", true, Case::Within, {}},
    };
    list->tbcDatabase->setCurrentIndex(3);
    ui::TpnlSearch &panel = *list->pnlSearch;
    EXPECT_TRUE(panel.isVisible());
    // The search starts on the E-mail field, and the within-results button stays hidden until a
    // first search has run.
    EXPECT_EQ(panel.cmbSearchField->currentText(), "E-mail");
    EXPECT_FALSE(panel.btnSearchResults->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        panel.cmbSearchField->setCurrentText(c.field);
        panel.edtSearchtext->setText(c.text);
        panel.chkMatchCase->setChecked(c.matchCase);
        if (c.how == Case::Enter)
            QTest::keyClick(panel.edtSearchtext, Qt::Key_Return);
        else
            (c.how == Case::Within ? panel.btnSearchResults : panel.btnSearch)->click();
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(caption(), "  Found " + std::to_string(c.rows.size()) + " Records.  Total DB Records: 5");
        // Once any search has run, the within-results button is shown.
        EXPECT_TRUE(panel.btnSearchResults->isVisible());
    }
    op.verifyDone();
}

TEST_F(ListViewTest, ExportMenuSavesTheShownGridAsAWebPageAndRefusesOnTheInformationTab) {
    const std::string page = home.file("shown.html");
    // Drives the option dialog to HTML. When the export is allowed, a second handler fills the
    // file dialog that follows; when it is refused, the handler closes the option dialog itself.
    auto exportAs = [&](bool expectFileDialog) {
        whenModal([&](QWidget *w) {
            auto *option = qobject_cast<ui::TdlgExportOption *>(w);
            ASSERT_NE(option, nullptr);
            option->rdbHTML->setChecked(true);
            if (expectFileDialog)
                whenModal(
                    [&](QWidget *w2) {
                        auto *files = qobject_cast<QFileDialog *>(w2);
                        ASSERT_NE(files, nullptr);
                        // The name typed in, not selected: the dialog's folder model loads in the
                        // background and may replace a selection made before it finished.
                        auto *name = files->findChild<QLineEdit *>("fileNameEdit");
                        ASSERT_NE(name, nullptr);
                        files->setDirectory(QString::fromStdString(home.path()));
                        name->setText(QString::fromStdString(page));
                        // accept is called as a slot by name on the file dialog, as its own OK
                        // button would do.
                        QMetaObject::invokeMethod(files, "accept");
                    },
                    option);
            option->btnOK->click();
            if (!expectFileDialog)
                option->reject(); // the refusal keeps the dialog open
        });
        frmmain->findChild<QAction *>("ExportMailingListEntries1Click")->trigger();
    };
    // The first export runs while the list is on the information tab, where the HTML export is
    // refused and no file is written.
    op.expect(BoxKind::Information, Buttons::Ok,
              "This export option is not available while you are in DB Information mode.", Answer::Ok, true);
    exportAs(false);
    op.verifyDone();
    EXPECT_FALSE(home.exists("shown.html"));

    // The second export runs with only gold shown and the Group column hidden. The page must hold
    // ann and cat, must leave out bob, and must have no Group heading.
    list->tbcDatabase->setCurrentIndex(2);
    list->cbxGroups->findItems("gold", Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
    frmmain->DoIdle();
    grid().setColumnHidden(grid().records()->columnOf("Category"), true);
    // Only the start of the message is given, because it goes on with the file path.
    op.expect(BoxKind::Information, Buttons::Ok, "The list has been exported to ", Answer::Ok, true);
    exportAs(true);
    op.verifyDone();
    const std::string html = home.read("shown.html");
    EXPECT_NE(html.find("ann@example.org"), std::string::npos);
    EXPECT_NE(html.find("cat@example.org"), std::string::npos);
    EXPECT_EQ(html.find("bob@example.org"), std::string::npos); // not in the view
    EXPECT_NE(html.find("E-mail"), std::string::npos);
    EXPECT_EQ(html.find(">Group<"), std::string::npos); // a hidden column is left out
}

TEST_F(ListViewTest, HeaderMenuAndColumnSelectorShowAndHideColumns) {
    list->tbcDatabase->setCurrentIndex(1);
    const int group = grid().records()->columnOf("Category");
    ASSERT_FALSE(grid().isColumnHidden(group));
    // The header menu is opened for the Category column, so its remove item hides that column.
    emit grid().headerMenuRequested(group, QPoint(10, 10));
    list->mnuHeader->findChild<QAction *>("hmRemoveColumn")->trigger();
    list->mnuHeader->close();
    EXPECT_TRUE(grid().isColumnHidden(group));

    frmmain->findChild<QAction *>("mkColumnSelector")->trigger();
    ASSERT_TRUE(grid().columnSelectorOpen());
    QListWidget *columns = grid().columnSelector()->lbxColumns;
    // The selector lists one line per grid column, 18 in all, in model order, so a column index
    // also indexes its line. Ticking a line shows that column at once.
    ASSERT_EQ(columns->count(), 18);
    EXPECT_EQ(columns->item(group)->checkState(), Qt::Unchecked);
    columns->item(group)->setCheckState(Qt::Checked);
    EXPECT_FALSE(grid().isColumnHidden(group));
    const int company = grid().records()->columnOf("Company");
    columns->item(company)->setCheckState(Qt::Checked);
    EXPECT_FALSE(grid().isColumnHidden(company));
    frmmain->findChild<QAction *>("mkColumnSelector")->trigger(); // a second time closes it
    // The selector is deleted later. Sending the posted deferred deletes lets columnSelectorOpen
    // see that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(grid().columnSelectorOpen());
}

// A search for "an" on the default E-mail field keeps ann and dan. The layout is then changed:
// Group hidden, Company shown at width 210 and moved to the front. After a restart on the same
// home, all of this must come back.
TEST_F(ListViewTest, StartUpRestoresTheLastViewAndTheGridLayout) {
    list->tbcDatabase->setCurrentIndex(3);
    list->pnlSearch->edtSearchtext->setText("an");
    QTest::keyClick(list->pnlSearch->edtSearchtext, Qt::Key_Return);
    ASSERT_EQ(shown(), (std::vector<std::string>{"ann@example.org", "dan@example.org"}));
    const int group = grid().records()->columnOf("Category");
    const int company = grid().records()->columnOf("Company");
    grid().setColumnHidden(group, true);
    grid().setColumnHidden(company, false);
    grid().setColumnWidth(company, 210);
    grid().horizontalHeader()->moveSection(grid().horizontalHeader()->visualIndex(company), 0);
    // The window must agree to close. It is destroyed before the application it was built over,
    // and only then is the application rebuilt.
    ASSERT_TRUE(frmmain->close());
    frmmain.reset();
    app.reset();

    app = std::make_unique<app::Application>(op, home.path());
    start();
    op.verifyDone(); // the database opens without a question
    EXPECT_EQ(list->tbcDatabase->currentIndex(), 3);
    EXPECT_TRUE(list->pnlSearch->isVisible());
    EXPECT_EQ(shown(), (std::vector<std::string>{"ann@example.org", "dan@example.org"}));
    EXPECT_EQ(caption(), "  Found 2 Records.  Total DB Records: 5");
    EXPECT_TRUE(grid().isColumnHidden(group));
    EXPECT_FALSE(grid().isColumnHidden(company));
    EXPECT_EQ(grid().columnWidth(company), 210);
    EXPECT_EQ(grid().horizontalHeader()->visualIndex(company), 0);

    // The Select Groups tab comes back showing every entry until a group is ticked.
    list->tbcDatabase->setCurrentIndex(2);
    ASSERT_TRUE(frmmain->close());
    frmmain.reset();
    app.reset();
    app = std::make_unique<app::Application>(op, home.path());
    start();
    // The groups tab is restored, but with nothing ticked it shows all five entries under the
    // whole-list caption.
    EXPECT_EQ(list->tbcDatabase->currentIndex(), 2);
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_EQ(caption(), "  5 Records");
    op.verifyDone();
}

TEST_F(ListViewTest, GroupingPanelGroupsByADroppedHeaderAndKeepsItInTheLayout) {
    using V = std::vector<std::string>;
    list->tbcDatabase->setCurrentIndex(1);
    QAction *panelItem = frmmain->findChild<QAction *>("mkGroupingPanel");
    EXPECT_FALSE(list->pnlGroupBy->isVisible());
    // The menu item shows the grouping panel and ticks itself.
    panelItem->trigger();
    ASSERT_TRUE(list->pnlGroupBy->isVisible());
    EXPECT_TRUE(list->menus().showGroupPanelTicked);

    // Dropping the Category header adds its button to the panel and groups the rows, closed:
    // bronze holds dan, gold holds ann and cat, silver holds bob and eve.
    dropColumn(list->pnlGroupBy, "dxDBGrid1Category");
    EXPECT_TRUE(list->pnlGroupBy->findChild<QWidget *>("grpdxDBGrid1Category"));
    EXPECT_EQ(rowTexts(),
              (V{"\u25B8 Group : bronze (1)", "\u25B8 Group : gold (2)", "\u25B8 Group : silver (2)"}));
    // A click on a group row opens it on its entries in the grid's order; the row commands see
    // only entries.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      grid().visualRect(grid().model()->index(1, 0)).center());
    EXPECT_EQ(rowTexts(), (V{"\u25B8 Group : bronze (1)", "\u25BE Group : gold (2)", "ann@example.org",
                             "cat@example.org", "\u25B8 Group : silver (2)"}));
    // Select-all picks only the two entry rows of the open group, not the group rows.
    list->selectAllRows();
    EXPECT_EQ(grid().selectedEntries().size(), 2u);
    // A second level before the first: Bounces, then Group.
    dropColumn(list->pnlGroupBy, "dxDBGrid1Bounces", true);
    EXPECT_EQ(rowTexts(), (V{"\u25B8 Bounces : 0 (4)", "\u25B8 Bounces : 7 (1)"}));

    // Grouping and the panel come back at the next start; the groups start closed.
    ASSERT_TRUE(frmmain->close());
    frmmain.reset();
    app.reset();
    app = std::make_unique<app::Application>(op, home.path());
    start();
    EXPECT_TRUE(list->pnlGroupBy->isVisible());
    EXPECT_EQ(rowTexts(), (V{"\u25B8 Bounces : 0 (4)", "\u25B8 Bounces : 7 (1)"}));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      grid().visualRect(grid().model()->index(1, 0)).center());
    // Opening "Bounces : 7" shows its second-level group indented. Only cat, in gold, is inside
    // it.
    EXPECT_EQ(rowTexts(),
              (V{"\u25B8 Bounces : 0 (4)", "\u25BE Bounces : 7 (1)", "    \u25B8 Group : gold (1)"}));

    // A button dragged back onto the grid ends that grouping.
    dropColumn(grid().viewport(), "dxDBGrid1Bounces");
    dropColumn(grid().viewport(), "dxDBGrid1Category");
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_FALSE(grid().records()->grouped());

    // With the record cache limited there is no grouping panel.
    dropColumn(list->pnlGroupBy, "dxDBGrid1Category");
    ASSERT_TRUE(grid().records()->grouped());
    // Once the record cache is limited, reloading hides the panel, drops the grouping and hides
    // the panel's menu item.
    app->settings.LimitDBCache = true;
    list->SetLoadAllRecords();
    EXPECT_FALSE(list->pnlGroupBy->isVisible());
    EXPECT_FALSE(grid().records()->grouped());
    EXPECT_FALSE(list->menus().showGroupPanelVisible);
    op.verifyDone();
}

} // namespace
} // namespace orv::test

namespace orv::test {
namespace {

// Ctrl+End right after a sort is answered at once, before the worker has read any position of the
// new order (it is held from the moment the grid is bound to the order): the last rows show empty
// and are filled in when their positions arrive.
TEST_F(ListViewTest, JumpToTheEndRightAfterASortReturnsBeforeThePositionsExist) {
    // Adds 5000 generated entries, making 5005 in all. The company is Co followed by i*7 mod 1000,
    // so values repeat; for example, i = 1 and i = 1001 both give Co7. Ties are therefore common.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO mailist (Item, Category, Company) SELECT 'm' || i || '@example.net', 'gold', "
        "'Co' || (i * 7 % 1000) FROM n");
    list->tbcDatabase->setCurrentIndex(1);
    ui::RecordModel &model = *grid().records();
    ASSERT_EQ(model.rowCount(), 5005);
    std::optional<views::RecordSource::Hold> held;
    // The hold is taken on the first reset caused by the sort and only once. It keeps the position
    // build from running until held is reset.
    const auto holding = QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        if (!held)
            held.emplace(model.holdBuild());
    });
    const int company = model.columnOf("Company");
    QHeaderView *header = grid().horizontalHeader();
    header->setSectionHidden(company, false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(company) + 5, header->height() / 2));
    // Disconnected after the sort, so later resets do not take another hold.
    QObject::disconnect(holding);
    ASSERT_TRUE(held);

    grid().setFocus();
    grid().setCurrentIndex(model.index(0, 0));
    // Ctrl+End must land on the last row at once, even though the row's data is not there yet and
    // positions are still unknown.
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    const int last = model.rowCount() - 1;
    const int item = model.columnOf("Item");
    EXPECT_EQ(grid().currentIndex().row(), last);
    EXPECT_FALSE(model.positionsKnown());
    EXPECT_FALSE(model.data(model.index(last, item)).isValid());
    // Reads from the table the first entry of the sorted order in the given direction. Ties are
    // broken by Index in the same direction, so DESC gives exactly the grid's last row.
    auto entryAt = [&](const char *direction) {
        listdb::Statement st(app->db.handle(),
                             std::string("SELECT Item FROM mailist ORDER BY Company COLLATE "
                                         "NOCASE ") +
                                 direction + ", \"Index\" " + direction);
        return st.step() ? QString::fromStdString(st.getText(0)) : QString();
    };
    EXPECT_EQ(model.data(model.index(0, item)).toString(), entryAt("ASC")); // the first rows are there
    // The spy starts before the hold is released, so no dataChanged signal sent afterwards is
    // missed.
    QSignalSpy filled(&model, &QAbstractItemModel::dataChanged);
    held.reset();
    auto lastRowFilled = [&] {
        // Each dataChanged signal carries a top-left and a bottom-right index. The last row counts
        // as filled when any signalled range covers it.
        for (const auto &signal : filled)
            if (signal.at(0).toModelIndex().row() <= last && signal.at(1).toModelIndex().row() >= last)
                return true;
        return false;
    };
    // Waits while processing events, for up to 30 seconds, for the worker to deliver the last
    // rows.
    QTRY_VERIFY_WITH_TIMEOUT(lastRowFilled(), 30000);
    EXPECT_EQ(model.data(model.index(last, item)).toString(), entryAt("DESC"));
    QTRY_VERIFY_WITH_TIMEOUT(model.positionsKnown(), 30000);
}

// Opening another database lets the grid go before the tables close and the connection is freed:
// during the open's questions the grid shows nothing and reads nothing.
TEST_F(ListViewTest, OpeningAnotherDatabaseLetsTheGridGoBeforeItsConnectionCloses) {
    list->tbcDatabase->setCurrentIndex(1);
    ui::RecordModel &model = *grid().records();
    ASSERT_EQ(model.rowCount(), 5);
    std::optional<bool> tablesOpenWhenLetGo;
    // Notes, at the first reset notice only, whether the entries table is still open. This shows
    // the grid let go before the tables were closed.
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (!tablesOpenWhenLetGo)
            tablesOpenWhenLetGo = app->db.tableOpen(listdb::TableId::Entries);
    });

    // A folder whose entries table is damaged: the open closes the tables, points the connection at
    // the folder, fails, and asks whether to repair.
    TempDir other;
    // Full tables are created, and then the entries file is overwritten with text, so opening this
    // folder fails.
    listdb::CreateTables(other.path(), listdb::TableChoice::All);
    std::ofstream(other.file("mailist.DAT"), std::ios::trunc) << "not a database";
    int rowsDuringQuestion = -1;
    // The starting values would fail the checks, so the test only passes if the hook really ran
    // during the question.
    bool boundDuringQuestion = true;
    op.duringBox = [&] {
        // The repaint forces the grid to paint during the question, so any read from the model
        // would happen then.
        grid().viewport()->repaint();
        rowsDuringQuestion = model.rowCount();
        boundDuringQuestion = model.bound();
    };
    // The repair offer is declined, which leaves the open failed with no database behind the grid.
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "An error was encountered trying to load the Orvantis database in the folder, ", Answer::No,
              true);
    listdb::OpenDatabase(app->db, app->services, other.path());
    op.verifyDone();
    EXPECT_EQ(tablesOpenWhenLetGo, true);
    EXPECT_EQ(rowsDuringQuestion, 0);
    EXPECT_FALSE(boundDuringQuestion);
    // After the failed open, the model still returns no data for its first cell.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

} // namespace
} // namespace orv::test
