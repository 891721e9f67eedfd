// The main window: menus and buttons, the status bar with its gauge and schedule picture, the two
// timers, the caption, start-up after the database is open, and the close questions and steps.
#pragma once

#include "app/application.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>

class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;

namespace orv::ui {

class ListViewPanel;
class QtOperator;
class TpnlInfo;

class Tfrmmain : public QMainWindow {
    Q_OBJECT
public:
    // qtOperator is the desktop's operator when app runs on it (its gauge is then this window's);
    // tests run the window over a scripted operator and pass null.
    Tfrmmain(app::Application &app, QtOperator *qtOperator = nullptr, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    // The steps after the window is shown: settings, placement, caption, timers, the last view.
    void FormShow();
    void UpdateCaption();
    void CommenceTimer();
    void DisableTimer();
    // The schedule timer set to the next due schedule (none: off), with the status bar's clock.
    void armScheduleTimer();
    void tmrGetEntriesTimer();
    void tmrSchedSendTimer();
    // The bracket around every modal window and long operation.
    void newformpreparation(bool Opening);
    void BeforeLoading();
    void AfterLoading();
    void DoIdle();
    // What other programs committed to the list since the last look, shown (from the idle handler).
    void followOutsideChanges();
    // The status-bar gauge (the core's showStatusprogress arrives here through the operator).
    void showStatusGauge(bool visible, int percent);
    // A later start of the program handed over: the window comes to the front.
    void bringToFront();

    // The splash screen goes before the first box and at the end of FormShow.
    std::function<void()> HideSplashScreen;
    // Time until the next scheduled sending in ms (0: none, 250: due); none until schedules exist.
    std::function<long long()> scheduledSendDelta;
    // The folder scan and the scheduled sending that the timers start; unset until they exist.
    std::function<void()> runFolderScan, runScheduledSend;
    // The harvests of the File menu, by their action's name; unset until wired.
    std::function<void(const QString &command)> runHarvest;

    // The printer of the print command (tests print to PDF); unset: the print dialog.
    std::function<bool(QPrinter &)> printerChoice;

    bool StartUpComplete = false;
    bool RecentRefreshPending = false;

    QTimer tmrGetEntries, tmrSchedSend;
    QLabel *imgSched = nullptr;
    QProgressBar *Gauge = nullptr;
    QMenu *mnuRecent = nullptr;
    TpnlInfo *pnlInfo = nullptr;       // the information page
    ListViewPanel *listView = nullptr; // the five tabs with the grid

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list as it is now becomes the starting point of followOutsideChanges.
    void startFollowing();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // A window with no kept placement (a new home) opens at a size that fits the screen.
    void placeFirstWindow();
    void buildMenus();
    void buildButtons();
    void buildKeys();
    // The Edit and View menus' items enabled and ticked as the list view stands.
    void updateMenus();
    void rebuildRecentMenu(const listdb::RecentMenu &menu);
    // Runs work inside the bracket; the bracket closes on every way out.
    void bracketed(const std::function<void()> &work);
    // Commands whose windows come with a later version say so.
    void notYetAvailable(const QString &command);
    void harvestCommand(const QString &command);

    // Handlers of the menus and buttons.
    void mkOpenDBClick();
    void mkreopenonclick(const std::string &folder);
    void SaveBackUpFile1Click();
    void OptimizeDatabase1Click();
    void ImportMailingListEntries1Click();
    // "Enter Addresses" for manual entry, empty or (Ctrl+V) with the clipboard's text.
    void ManuallyEnter(bool paste);
    void ExportMailingListEntries1Click();
    void mkPrintClick();
    void mkDisplayStatsClick();
    void DisplayErrors1Click();
    void runExportDialog(bool print);
    // Edit, Other: reset every bounce count, delete every entry, merge all groups.
    void wholeListCommand(const QString &name);
    void Exit1Click();
    void btnHelpClick();

    app::Application &app_;
    QtOperator *qtOperator_;
    bool destroyed_ = false;
    int bracketDepth_ = 0;           // open brackets: the grid is paused while any is open
    bool timersSuspended_ = false;   // from DisableTimer until CommenceTimer
    sqlite3 *listAtOpen_ = nullptr;  // the list's connection when the outer bracket opened
    std::int64_t writesAtOpen_ = -1; // and the list's own writes then
};

// Where the window placement and the grid layout are kept: QSettings of "Tamberlyn"/"Orvantis".
inline constexpr const char *kPlacementGroup = "Layout.ini/Main";

} // namespace orv::ui
