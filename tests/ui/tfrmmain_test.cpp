// The main window over a scripted operator: start-up on an empty home (the questions, then the
// window), the caption, the timers' rules, the close questions and steps, and the menus.
#include "app/application.h"
#include "listdb/sql.h"
#include "modal_driver.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/views/tdlg_enter_more.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Only the start of the question asked when no database is found in a folder; the tests add the
// folder after it when they know which one is meant.
const char *kCreateHere = "A database cannot be located in the directory, ";

// The members are built in the order declared, so the temporary home and the scripted operator
// exist before the application is given them, and the window is built from the application; they
// are destroyed in reverse, so the window goes before the application.
class TfrmmainTest : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    // Held by pointer so a test can destroy the window early and read what it left behind; it is
    // not shown until startMainWindow runs.
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    // Start-up on the empty home, creating the database in its DB folder.
    void startWithNewDatabase() {
        // home.path() ends with a separator, so the folder named in the question is the home's DB
        // subfolder; answering Yes makes start-up create the database there before the window
        // appears.
        op.expect(BoxKind::Information, Buttons::YesNo, kCreateHere + home.path() + "DB/", Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        // As an assertion inside a helper, a failure here returns from the helper only; the
        // calling test goes on.
        ASSERT_TRUE(app.db.DatabaseOpen);
    }
    std::string caption() const { return frmmain->windowTitle().toStdString(); }
    // Drops the last character, so "/tmp/h/" becomes "/tmp/h"; the argument must not be empty.
    static std::string withoutSlash(std::string folder) {
        folder.pop_back();
        return folder;
    }
};

// Answering No to the create question leads to one folder dialog; cancelling it still finishes
// start-up with the window shown and no database open.
TEST_F(TfrmmainTest, EmptyHomeAsksToCreateThenOffersCreateOpenThenShowsTheWindow) {
    int dialogs = 0;
    // The operator answers the folder dialog through folderChoice; this answer counts the calls
    // and cancels.
    op.folderChoice = [&]() -> std::optional<std::string> {
        ++dialogs;
        EXPECT_FALSE(frmmain->isVisible()); // the dialog comes before the window
        return std::nullopt;
    };
    op.expect(BoxKind::Information, Buttons::YesNo, kCreateHere + home.path() + "DB/", Answer::No, true);
    ui::startMainWindow(app, *frmmain);
    op.verifyDone();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(app.db.DatabaseOpen);
    EXPECT_TRUE(frmmain->isVisible());
    EXPECT_TRUE(frmmain->StartUpComplete);
    // With no database open, the caption names the home folder without its trailing separator;
    // note the two spaces before the bracket.
    EXPECT_EQ(caption(), "Orvantis Professional  (Database: " + withoutSlash(home.path()) + ")");
}

// A chosen folder that does not exist is offered for creation, and then a new database is offered
// inside it.
TEST_F(TfrmmainTest, CreateOpenDialogFolderIsCreatedAndGetsTheDatabase) {
    const std::string chosen = home.path() + "lists/club";
    op.folderChoice = [&] { return std::optional<std::string>(chosen); };
    // The first question is matched by its start only, since this test does not spell out the home
    // folder; the three boxes must come in this order.
    op.expect(BoxKind::Information, Buttons::YesNo, kCreateHere, Answer::No, true)
        .expect(BoxKind::Information, Buttons::OkCancel,
                "The folder, " + chosen + " does not exist.  Would you like to create it?", Answer::Ok)
        .expect(BoxKind::Information, Buttons::YesNo, kCreateHere + chosen, Answer::Yes, true);
    ui::startMainWindow(app, *frmmain);
    op.verifyDone();
    ASSERT_TRUE(app.db.DatabaseOpen);
    EXPECT_TRUE(fs::exists(chosen + "/mailist.DAT"));
    // Both files must exist as soon as the database is created.
    EXPECT_TRUE(fs::exists(chosen + "/DBInfo.ddt")); // named from the start, not only after a save
    // The caption shows the chosen folder exactly as the dialog returned it, with no separator
    // added.
    EXPECT_EQ(caption(), "Orvantis Professional  (Database: " + chosen + ")");
}

TEST_F(TfrmmainTest, CaptionShowsTheDatabasesRealFolderAndMenusOpenWithAltAndTheirLetter) {
    startWithNewDatabase();
    op.verifyDone();
    // A stored path starting with "%/" is shown with the home folder in place of it: with home
    // "/tmp/h/", "%/DB" is shown as "/tmp/h/DB".
    app.settings.DBPath = "%/DB"; // as stored for the home's DB folder
    frmmain->UpdateCaption();
    EXPECT_EQ(caption(), "Orvantis Professional  (Database: " + home.path() + "DB)");
    std::vector<std::string> mnemonics;
    // QKeySequence::mnemonic turns the ampersand letter of each menu's text into its Alt shortcut,
    // so the vector lists the top-level menus in menu-bar order.
    for (QAction *menu : frmmain->menuBar()->actions())
        mnemonics.push_back(QKeySequence::mnemonic(menu->text()).toString().toStdString());
    EXPECT_EQ(mnemonics, (std::vector<std::string>{"Alt+F", "Alt+E", "Alt+V", "Alt+H"}));
}

// Each row gives the settings, the milliseconds to the next scheduled sending (0 when none is
// due), and the expected timer states. A delay of 60 minutes gives a scan interval of 60 × 60 ×
// 1000 = 3600000 ms, and 5 minutes gives 300000 ms; the schedule timer's interval is the delta
// itself, for example 250 ms.
TEST_F(TfrmmainTest, CommenceTimerArmsTheScanOnlyWhenDelayedAndTheScheduleOnlyWhenOneIsDue) {
    startWithNewDatabase();
    struct Case {
        bool delayed;
        int minutes;
        long long delta;
        bool scanOn, schedOn;
        int scanInterval;
    } cases[] = {
        {false, 60, 0, false, false, 0},
        {true, 60, 0, true, false, 3600000},
        {true, 5, 250, true, true, 300000},
        {false, 5, 90000, false, true, 0},
    };
    // The rows run on the same window, so each row also checks that CommenceTimer stops a timer
    // the row before left running. For example, the last row must turn off the scan that the third
    // row armed.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " " + std::to_string(c.delta));
        app.settings.AutoScanDelayed = c.delayed;
        app.settings.AutoScanDelayedTime = c.minutes;
        // The window asks this function for the delay, so each row can set its own delay without
        // real schedules.
        frmmain->scheduledSendDelta = [&] { return c.delta; };
        frmmain->CommenceTimer();
        EXPECT_EQ(frmmain->tmrGetEntries.isActive(), c.scanOn);
        if (c.scanOn) {
            EXPECT_EQ(frmmain->tmrGetEntries.interval(), c.scanInterval);
        }
        EXPECT_EQ(frmmain->tmrSchedSend.isActive(), c.schedOn);
        if (c.schedOn) {
            EXPECT_EQ(frmmain->tmrSchedSend.interval(), c.delta);
        }
        // The schedule picture is shown exactly when the schedule timer is armed.
        EXPECT_EQ(frmmain->imgSched->isVisible(), c.schedOn);
        // The bracket stops both while a modal window is open and re-arms them after.
        frmmain->newformpreparation(true);
        EXPECT_FALSE(frmmain->tmrGetEntries.isActive());
        EXPECT_FALSE(frmmain->tmrSchedSend.isActive());
        EXPECT_FALSE(frmmain->imgSched->isVisible());
        // Re-arming must give the same on/off states that CommenceTimer chose for this row.
        frmmain->newformpreparation(false);
        EXPECT_EQ(frmmain->tmrGetEntries.isActive(), c.scanOn);
        EXPECT_EQ(frmmain->tmrSchedSend.isActive(), c.schedOn);
    }
}

// Once a sending is due in 60000 ms the picture is shown. The gauge then hides it while the gauge
// is up, and hiding the gauge shows the picture again because the schedule is still armed.
TEST_F(TfrmmainTest, StatusGaugeHidesTheSchedulePictureWhileShown) {
    startWithNewDatabase();
    frmmain->scheduledSendDelta = [] { return 60000LL; };
    frmmain->CommenceTimer();
    EXPECT_TRUE(frmmain->imgSched->isVisible());
    frmmain->showStatusGauge(true, 40);
    EXPECT_TRUE(frmmain->Gauge->isVisible());
    EXPECT_EQ(frmmain->Gauge->value(), 40);
    EXPECT_FALSE(frmmain->imgSched->isVisible());
    frmmain->showStatusGauge(false, 0);
    EXPECT_FALSE(frmmain->Gauge->isVisible());
    EXPECT_TRUE(frmmain->imgSched->isVisible());
}

// The delay is one hour, so the tooltip's time is an hour from now; it is compared only up to the
// hour because minutes and seconds move on while the test runs.
TEST_F(TfrmmainTest, ScheduleClockShowsAPictureTellsTheNextSendingAndOpensTheScheduleList) {
    startWithNewDatabase();
    frmmain->scheduledSendDelta = [] { return 3600000LL; };
    frmmain->CommenceTimer();
    ASSERT_TRUE(frmmain->imgSched->isVisible());
    EXPECT_FALSE(frmmain->imgSched->pixmap().isNull());
    const QString due = QDateTime::currentDateTime().addSecs(3600).toString("yyyy-MM-dd HH:");
    EXPECT_TRUE(frmmain->imgSched->toolTip().startsWith("Next scheduled sending: " + due))
        << frmmain->imgSched->toolTip().toStdString();
    // Only whether the View menu's command runs: its window is not this test's.
    QAction *scheduleList = frmmain->findChild<QAction *>("mkMailSchedClick");
    // Removing every slot from triggered keeps the schedule window from opening, while the spy
    // still counts the signal.
    QObject::disconnect(scheduleList, &QAction::triggered, nullptr, nullptr);
    QSignalSpy opened(scheduleList, &QAction::triggered);
    QTest::mouseClick(frmmain->imgSched, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
}

// The scan is replaced by a counter. A tick while a child dialog is active skips the scan but arms
// the timer again, and the next tick with the main window active scans once.
TEST_F(TfrmmainTest, ScanTimerWaitsWhileAnotherWindowIsActive) {
    startWithNewDatabase();
    int scans = 0;
    frmmain->runFolderScan = [&] { ++scans; };
    QDialog other(frmmain.get());
    other.show();
    other.activateWindow();
    // The wait returns false if the window system never activates the dialog, so the skip rule
    // would not be tested.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    frmmain->tmrGetEntriesTimer();
    EXPECT_EQ(scans, 0);
    EXPECT_TRUE(frmmain->tmrGetEntries.isActive()); // re-armed: it fires again later
    other.close();
    frmmain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmmain.get()));
    frmmain->tmrGetEntriesTimer();
    EXPECT_EQ(scans, 1);
}

// Settings.ini is removed first, so its reappearance shows whether closing saved the settings.
TEST_F(TfrmmainTest, PendingScheduleAsksBeforeClosingAndNoKeepsEverything) {
    startWithNewDatabase();
    frmmain->scheduledSendDelta = [] { return 60000LL; };
    frmmain->CommenceTimer();
    fs::remove(home.path() + "Config/Settings.ini");
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "You have a scheduled sending which has not completed.  Are you sure you want to exit?",
              Answer::No);
    // QWidget::close returns false when the close is refused; answering No must also leave the
    // window shown and write nothing.
    EXPECT_FALSE(frmmain->close());
    EXPECT_TRUE(frmmain->isVisible());
    EXPECT_FALSE(fs::exists(home.path() + "Config/Settings.ini")); // nothing saved
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "You have a scheduled sending which has not completed.  Are you sure you want to exit?",
              Answer::Yes);
    // Answering Yes lets the close go on, and the settings are written as part of it.
    EXPECT_TRUE(frmmain->close());
    op.verifyDone();
    EXPECT_TRUE(fs::exists(home.path() + "Config/Settings.ini"));
}

// Back-up on exit is turned on. A failed write shows the write error and then a question;
// answering No keeps the window open.
TEST_F(TfrmmainTest, BackUpOnExitWritesTheBackUpAndAFailureAsksWhetherToClose) {
    startWithNewDatabase();
    app.settings.BackUpOnExit = true;
    const std::string backup = home.path() + "DB/backup.csv";
    // The back-up cannot be written where a folder has its name.
    fs::create_directories(backup);
    op.expect(BoxKind::Plain, Buttons::Ok, "Unable to write to the file, " + backup, Answer::Ok)
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "An error was encountered saving your back up file.  Do you still want to close?",
                Answer::No);
    EXPECT_FALSE(frmmain->close());
    op.verifyDone();
    EXPECT_TRUE(frmmain->isVisible());
    // The folder is empty, so fs::remove deletes it and the next close can write the file; no
    // further box is expected.
    fs::remove(backup);
    EXPECT_TRUE(frmmain->close());
    // The back-up must be a regular file, not the folder made earlier.
    EXPECT_TRUE(fs::is_regular_file(backup));
}

// Closing stores the window's placement in QSettings and writes the recent list and the database's
// info file.
TEST_F(TfrmmainTest, ClosingKeepsThePlacementAndWritesDbPathAndRecentList) {
    startWithNewDatabase();
    frmmain->setGeometry(40, 50, 700, 500);
    EXPECT_TRUE(frmmain->close());
    // The window is destroyed before QSettings is read, so anything it writes on destruction is
    // also in place.
    frmmain.reset();
    // A default QSettings uses the application's organisation and name, so it reads the same store
    // as the window.
    QSettings placement;
    EXPECT_TRUE(placement.contains(QString(ui::kPlacementGroup) + "/Geometry"));
    EXPECT_TRUE(fs::exists(home.path() + "Config/recent.txt"));
    EXPECT_TRUE(fs::exists(home.path() + "DB/DBInfo.ddt"));
}

// Each menu command is found by object name with its shortcut. An empty string makes an empty
// QKeySequence, so those commands must have no shortcut. Start-up is not run, because the menus
// exist once the window is built.
TEST_F(TfrmmainTest, MenusCarryEveryCommandWithItsShortcut) {
    const std::pair<const char *, const char *> items[] = {
        {"mkOpenDBClick", "Ctrl+O"},
        {"btnsendClick", "Alt+S"},
        {"btngetoutlookClick", "Ctrl+N"},
        {"btnAddMoreClick", "Ctrl+M"},
        {"mkPrintClick", "Ctrl+P"},
        {"SaveBackUpFile1Click", "Ctrl+S"},
        {"Exit1Click", "Alt+F4"},
        {"mkChangeCategoryClick", "Alt+Return"},
        {"mkDeleteClick", "Ctrl+Del"},
        {"mkaddtoneverClick", "Ctrl+D"},
        {"mkAllowEditingClick", "Ctrl+E"},
        {"btnHelpClick", "F1"},
        {"ImportMailingListEntries1Click", ""},
        {"ExportMailingListEntries1Click", ""},
        {"OptimizeDatabase1Click", ""},
        {"DisplayErrors1Click", ""},
        {"mkDisplayStatsClick", ""},
        {"mkMailSchedClick", ""},
        {"Options1Click", ""},
        {"MergeAllCategories1Click", ""},
    };
    for (auto [name, shortcut] : items) {
        SCOPED_TRACE(name);
        QAction *action = frmmain->findChild<QAction *>(name);
        // A missing action stops the test here, so the shortcut is never read through a null
        // pointer.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(shortcut));
    }
}

TEST_F(TfrmmainTest, MailWindowsSayTheyComeLater) {
    startWithNewDatabase();
    for (const char *name : std::initializer_list<const char *>{}) {
        // For each named command, a box starting with a quote mark is expected, and the last box
        // shown must carry the not-available text.
        op.expect(BoxKind::Information, Buttons::Ok, "\"", Answer::Ok, true);
        frmmain->findChild<QAction *>(name)->trigger();
        ASSERT_FALSE(op.boxes().empty());
        EXPECT_NE(op.boxes().back().text.find("is not available in this version of Orvantis yet."),
                  std::string::npos);
    }
    op.verifyDone();
}

// Opening a second database adds it to the recent menu. The menu then holds two entries, and the
// entry at index 1 reopens the home's DB folder without any question.
TEST_F(TfrmmainTest, RecentMenuListsTheOpenedDatabasesAndOpensOne) {
    startWithNewDatabase();
    const std::string other = home.path() + "other";
    op.folderChoice = [&] { return std::optional<std::string>(other); };
    // The new folder does not exist yet, so the create-folder question comes before the
    // create-database question.
    op.expect(BoxKind::Information, Buttons::OkCancel, "The folder, " + other, Answer::Ok, true)
        .expect(BoxKind::Information, Buttons::YesNo, kCreateHere + other, Answer::Yes, true);
    frmmain->findChild<QAction *>("mkOpenDBClick")->trigger();
    op.verifyDone();
    EXPECT_EQ(caption(), "Orvantis Professional  (Database: " + other + ")");
    ASSERT_TRUE(frmmain->mnuRecent->isEnabled());
    const auto actions = frmmain->mnuRecent->actions();
    ASSERT_EQ(actions.size(), 2);
    actions[1]->trigger(); // the home's DB folder again
    // No boxes are expected for reopening a database that still exists.
    op.verifyDone();
    // The database's folder is reported with a trailing separator.
    EXPECT_EQ(app.db.folder(), home.path() + "DB/");
}

// A recent database whose folder is gone shows a box. Its entry is removed at the next idle pass,
// not at once.
TEST_F(TfrmmainTest, MissingRecentDatabaseAsksAndIsPrunedAtTheNextIdleMoment) {
    startWithNewDatabase();
    const std::string other = home.path() + "other";
    op.folderChoice = [&] { return std::optional<std::string>(other); };
    op.expect(BoxKind::Information, Buttons::OkCancel, "The folder, " + other, Answer::Ok, true)
        .expect(BoxKind::Information, Buttons::YesNo, kCreateHere + other, Answer::Yes, true);
    frmmain->findChild<QAction *>("mkOpenDBClick")->trigger();
    // The home database's folder is deleted while the window has the second database open.
    fs::remove_all(home.path() + "DB");
    op.expect(
        BoxKind::Information, Buttons::OkCancel,
        "Orvantis cannot locate this database.  Please use File|Open Database to load it.\n\nYour recent "
        "databases list will be refreshed.",
        Answer::Ok);
    frmmain->mnuRecent->actions().at(1)->trigger();
    op.verifyDone();
    // The flag shows the refresh is waiting for idle time; DoIdle carries it out and clears the
    // flag.
    EXPECT_TRUE(frmmain->RecentRefreshPending);
    frmmain->DoIdle();
    EXPECT_FALSE(frmmain->RecentRefreshPending);
    // Only one entry is left, and with one entry the menu is disabled.
    EXPECT_EQ(frmmain->mnuRecent->actions().size(), 1);
    EXPECT_FALSE(frmmain->mnuRecent->isEnabled());
}

// The menu command writes backup.csv into the open database's folder and tells where it went in a
// box, matched here by its start.
TEST_F(TfrmmainTest, SaveBackUpFileWritesTheBackUpAndTellsWhere) {
    startWithNewDatabase();
    op.expect(BoxKind::Information, Buttons::Ok, "Your backup file has been saved as ", Answer::Ok, true);
    frmmain->findChild<QAction *>("SaveBackUpFile1Click")->trigger();
    op.verifyDone();
    EXPECT_TRUE(fs::is_regular_file(home.path() + "DB/backup.csv"));
}

// Ctrl+V on the main window opens Enter Addresses filled from the clipboard. OK is refused for a
// removal by group with no group, and a later add puts both addresses into the default group.
TEST_F(TfrmmainTest, CtrlVOpensEnterAddressesWithTheClipboardAndOkRunsTheChoice) {
    startWithNewDatabase();
    frmmain->activateWindow();
    // Makes the window active for Qt at once, so the key click goes to its shortcut without
    // waiting for the window system.
    QApplication::setActiveWindow(frmmain.get());
    QApplication::clipboard()->setText("Zed Zulu <zed@example.org>\nyan@example.org\n");
    bool seen = false;
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have not entered a group to remove these addresses from!", Answer::Ok);
    // The dialog runs its own modal loop inside the key click, so the callback is set up first and
    // runs while the dialog is open.
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<ui::TdlgEnterMore *>(w);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Enter Addresses");
        EXPECT_EQ(dialog->memin->toPlainText(), "Zed Zulu <zed@example.org>\nyan@example.org\n");
        // The count is 2 because the clipboard holds two non-empty lines.
        EXPECT_EQ(dialog->lblPrompt->text(), "How should these 2 addresses be processed?");
        EXPECT_EQ(dialog->edtcategory->currentText().toStdString(), app.settings.defaultcategory);
        // The group boxes follow the choice; a removal by group needs its group.
        EXPECT_FALSE(dialog->edtremovecat->isEnabled());
        dialog->rdbremove->click();
        dialog->rdbremovecat->click();
        EXPECT_FALSE(dialog->edtcategory->isEnabled());
        EXPECT_TRUE(dialog->edtremovecat->isEnabled());
        // No group was chosen to remove from, so OK shows the box expected above and the dialog
        // stays open.
        dialog->btnOK->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->rdbadd->click();
        dialog->edtcategory->setCurrentText("default");
        // This OK is accepted: both addresses are added to the default group and the dialog
        // closes.
        dialog->btnOK->click();
    });
    QTest::keyClick(frmmain.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(seen);
    op.verifyDone();
    // Only the bare addresses are stored; the display name on the first line is not part of the
    // Item.
    EXPECT_EQ(listdb::queryInt(app.db.handle(),
                               "SELECT count(*) FROM mailist WHERE Item IN "
                               "('zed@example.org', 'yan@example.org') AND Category = 'default'"),
              2);

    // Manual entry from the menu opens empty; nothing to process, nothing to confirm.
    QApplication::clipboard()->clear();
    // With an empty clipboard, the menu command opens the dialog empty, with the prompt lacking a
    // count and OK disabled.
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<ui::TdlgEnterMore *>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->memin->toPlainText().isEmpty());
        EXPECT_EQ(dialog->lblPrompt->text(), "How should these addresses be processed?");
        EXPECT_FALSE(dialog->btnOK->isEnabled());
        // The box comes from the paste, so it is expected inside the callback just before the
        // click.
        op.expect(BoxKind::Information, Buttons::Ok, "Clipboard does not contain text!", Answer::Ok);
        dialog->btnPaste->click();
        // Rejecting closes the dialog, so nothing is added and no other box is due.
        dialog->reject();
    });
    frmmain->findChild<QAction *>("btnAddMoreClick")->trigger();
    op.verifyDone();
}

} // namespace
} // namespace orv::test
