// The main window's life: start-up after the database is open, the caption, the two timers and the
// modal bracket, the status-bar gauge, and the close questions and steps.
#include "ui/core/tfrmmain.h"

#include "listdb/db_folder.h"
#include "listdb/open_database.h"
#include "listdb/pg_uri.h"
#include "ui/core/qt_operator.h"
#include "ui/core/tdlg_progress.h"
#include "ui/views/info_page.h"
#include "ui/views/list_view_panel.h"
#include "views/backup_file.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>

namespace orv::ui {

Tfrmmain::Tfrmmain(app::Application &app, QtOperator *qtOperator, QWidget *parent)
    : QMainWindow(parent), app_(app), qtOperator_(qtOperator) {
    setObjectName("frmmain");
    // Both timers start disabled; CommenceTimer arms them.
    tmrGetEntries.setObjectName("tmrGetEntries");
    tmrSchedSend.setObjectName("tmrSchedSend");
    for (QTimer *t : {&tmrGetEntries, &tmrSchedSend}) {
        t->setInterval(350);
        t->setSingleShot(true);
    }
    connect(&tmrGetEntries, &QTimer::timeout, this, &Tfrmmain::tmrGetEntriesTimer);
    connect(&tmrSchedSend, &QTimer::timeout, this, &Tfrmmain::tmrSchedSendTimer);

    Gauge = new QProgressBar(this);
    Gauge->setObjectName("Gauge");
    Gauge->setRange(0, 100);
    Gauge->setMaximumWidth(200);
    Gauge->hide();
    // The schedule clock: a picture of the theme (a missing emoji glyph showed as an empty box), its
    // tip the next due sending, a click the schedule list.
    imgSched = new QLabel(this);
    imgSched->setObjectName("imgSched");
    imgSched->setAccessibleName("Scheduled sending waiting");
    const QIcon clock = QIcon::fromTheme("appointment-soon", style()->standardIcon(QStyle::SP_BrowserReload));
    const int side = fontMetrics().height();
    imgSched->setPixmap(clock.pixmap(side, side));
    imgSched->setCursor(Qt::PointingHandCursor);
    imgSched->installEventFilter(this);
    imgSched->hide();
    statusBar()->addPermanentWidget(Gauge);
    statusBar()->addPermanentWidget(imgSched);
    if (qtOperator_) {
        qtOperator_->setParentWindow(this);
        qtOperator_->gaugeSink = [this](bool visible, int percent) { showStatusGauge(visible, percent); };
    }
    app_.recent.setMenuListener([this](const listdb::RecentMenu &menu) { rebuildRecentMenu(menu); });
    buildMenus();
    buildButtons();
    listView = new ListViewPanel(app_, this);
    listView->captionChanged = [this] { UpdateCaption(); };
    listView->bracketed = [this](const std::function<void()> &work) { bracketed(work); };
    pnlInfo = listView->pnlInfo;
    setCentralWidget(listView);
    buildKeys();

    // The idle handler's flags are looked at whenever the event loop has nothing else to do.
    auto *idle = new QTimer(this);
    idle->setInterval(200);
    connect(idle, &QTimer::timeout, this, &Tfrmmain::DoIdle);
    idle->start();
}

Tfrmmain::~Tfrmmain() {
    FormDestroy();
    if (qtOperator_) {
        qtOperator_->gaugeSink = nullptr;
        qtOperator_->setParentWindow(nullptr);
    }
    app_.recent.setMenuListener({});
}

void Tfrmmain::FormShow() {
    app_.logs.debug("FormShow", "Loadentries");
    app_.loadOptions();
    QSettings placement;
    placement.beginGroup(kPlacementGroup);
    if (!placement.contains("Geometry") || !restoreGeometry(placement.value("Geometry").toByteArray()))
        placeFirstWindow();
    placement.endGroup();
    UpdateCaption();
    pnlInfo->UpdateInfoDisplay();
    listView->FormShow();
    if (app_.settings.AutoScanStartUp) {
        // The first scan right after start-up; the schedule timer is armed when it has finished.
        tmrGetEntries.setInterval(250);
        tmrGetEntries.start();
    } else {
        CommenceTimer();
    }
    app_.recent.UpdateRecentList(false);
    // What others commit from now on is shown as it comes.
    startFollowing();
    if (HideSplashScreen)
        HideSplashScreen();
    StartUpComplete = true;
}

void Tfrmmain::placeFirstWindow() {
    // About two thirds of the screen, centred: room for the grid and the information chart.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    resize(area.width() * 2 / 3, area.height() * 2 / 3);
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void Tfrmmain::UpdateCaption() {
    // The folder itself, never the stored shorthand ("%/DB" for the home's DB folder); a list on a
    // server by its URI, without a password.
    std::string shown = listdb::isPostgresUri(app_.settings.DBPath)
                            ? listdb::uriForDisplay(app_.settings.DBPath)
                        : app_.db.DatabaseOpen
                            ? app_.db.folder()
                            : listdb::ResolveDBFolder(app_.settings.DBPath, app_.settings.appPath(), false);
    if (app_.settings.DBPath.empty() && !app_.db.DatabaseOpen)
        shown = app_.settings.appPath();
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    setWindowTitle(QString::fromStdString("Orvantis Professional  (Database: " + shown + ")"));
}

void Tfrmmain::CommenceTimer() {
    auto &logs = app_.logs;
    logs.debug("CommenceTimer", "Commence");
    DisableTimer();
    timersSuspended_ = false;
    if (app_.settings.AutoScanDelayed) {
        tmrGetEntries.setInterval(app_.settings.AutoScanDelayedTime * 60000);
        tmrGetEntries.start();
    }
    logs.debug("CommenceTimer",
               std::string("tmrGetEntries.Enabled=") + (tmrGetEntries.isActive() ? "True" : "False"));
    logs.debug("CommenceTimer", "Get Scheduled Send Delta");
    armScheduleTimer();
    logs.debug("CommenceTimer",
               std::string("tmrSchedSend.Enabled=") + (tmrSchedSend.isActive() ? "True" : "False"));
    logs.debug("CommenceTimer", "End");
}

void Tfrmmain::armScheduleTimer() {
    tmrSchedSend.stop();
    const long long delta = scheduledSendDelta ? scheduledSendDelta() : 0;
    if (delta != 0) {
        tmrSchedSend.setInterval(static_cast<int>(std::min<long long>(delta, INT_MAX)));
        tmrSchedSend.start();
    }
    imgSched->setVisible(tmrSchedSend.isActive() && !Gauge->isVisible());
    // The due time from the delay itself: the timer's interval is capped at about 24 days.
    imgSched->setToolTip(tmrSchedSend.isActive()
                             ? "Next scheduled sending: " +
                                   QDateTime::currentDateTime().addMSecs(delta).toString("yyyy-MM-dd HH:mm") +
                                   "\nClick to see the scheduled messages"
                             : QString());
}

bool Tfrmmain::eventFilter(QObject *watched, QEvent *event) {
    if (watched == imgSched && event->type() == QEvent::MouseButtonRelease) {
        if (QAction *list = findChild<QAction *>("mkMailSchedClick"))
            list->trigger();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::DisableTimer() {
    timersSuspended_ = true;
    imgSched->hide();
    tmrSchedSend.stop();
    tmrGetEntries.stop();
}

void Tfrmmain::tmrGetEntriesTimer() {
    DisableTimer();
    if (QApplication::activeWindow() != this) {
        // Another window is open: the scan waits until the operator has closed it.
        tmrGetEntries.start();
        return;
    }
    if (runFolderScan)
        runFolderScan();
    else
        CommenceTimer();
}

void Tfrmmain::tmrSchedSendTimer() {
    DisableTimer();
    if (QApplication::activeWindow() != this) {
        tmrSchedSend.start();
        imgSched->setVisible(!Gauge->isVisible());
        return;
    }
    if (runScheduledSend)
        runScheduledSend();
    else
        CommenceTimer();
}

void Tfrmmain::newformpreparation(bool Opening) {
    app_.logs.debug("newformpreparation", "Commence");
    // The window keeps painting (closed menus and boxes must not stay on it); only the grid's
    // reading of the list pauses while the command changes it.
    if (Opening) {
        app_.logs.debug("newformpreparation", "Disabling Filtering");
        if (bracketDepth_++ == 0) {
            listAtOpen_ = app_.db.DatabaseOpen ? app_.db.handle() : nullptr;
            writesAtOpen_ = app_.db.DatabaseOpen ? app_.db.store().ownWrites() : -1;
            listView->pauseGrid(true);
        }
        DisableTimer();
    } else {
        app_.logs.debug("newformpreparation", "Enabling Filtering");
        bracketDepth_ = std::max(0, bracketDepth_ - 1);
        app_.logs.debug("newformpreparation", "rdballClick");
        if (bracketDepth_ == 0) {
            listView->pauseGrid(false);
            // Shown again only when the command (or another program meanwhile) changed the list: a
            // cancelled command leaves the grid, its place and its selection as they were.
            sqlite3 *list = app_.db.DatabaseOpen ? app_.db.handle() : nullptr;
            bool changed = list != listAtOpen_;
            if (list) {
                // Both asked every time: the look also makes what others did until now old news.
                changed = app_.db.store().ownWrites() != writesAtOpen_ || changed;
                changed = app_.db.store().outsideChanges().any() || changed;
            }
            if (changed)
                listView->showListAsItIs();
        }
        app_.logs.debug("newformpreparation", "Commencing Timer");
        CommenceTimer();
    }
    app_.logs.debug("newformpreparation", "End");
}

void Tfrmmain::bracketed(const std::function<void()> &work) {
    newformpreparation(true);
    struct Close {
        Tfrmmain *w;
        ~Close() { w->newformpreparation(false); }
    } close{this};
    work();
}

void Tfrmmain::BeforeLoading() {
    DisableTimer();
}

void Tfrmmain::AfterLoading() {
    startFollowing();
    listView->databaseChanged();
    pnlInfo->UpdateInfoDisplay();
    UpdateCaption();
    CommenceTimer();
}

void Tfrmmain::DoIdle() {
    listView->DoIdle();
    followOutsideChanges();
    if (RecentRefreshPending) {
        RecentRefreshPending = false;
        app_.recent.UpdateRecentList(true);
    }
}

void Tfrmmain::followOutsideChanges() {
    // Not while a command or a timer's work runs (the timers are off from DisableTimer until
    // CommenceTimer) or a window is open: the bracket's end shows the list then.
    if (!StartUpComplete || timersSuspended_ || bracketDepth_ > 0 || QApplication::activeModalWidget())
        return;
    if (!app_.db.DatabaseOpen)
        return;
    const listdb::OutsideChanges changes = app_.db.store().outsideChanges();
    if (changes.entries)
        listView->showListAsItIs();
    else if (changes.figures && listView->view.state.tab == views::TabInformation)
        pnlInfo->UpdateInfoDisplay();
    if (changes.schedules)
        armScheduleTimer();
}

void Tfrmmain::startFollowing() {
    // The list as it is now is the starting point: what others committed before is not news.
    if (app_.db.DatabaseOpen)
        app_.db.store().outsideChanges();
}

void Tfrmmain::showStatusGauge(bool visible, int percent) {
    Gauge->setValue(percent);
    Gauge->setVisible(visible);
    imgSched->setVisible(!visible && tmrSchedSend.isActive());
}

void Tfrmmain::bringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void Tfrmmain::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool Tfrmmain::FormCloseQuery() {
    if (tmrSchedSend.isActive())
        return app_.op.confirm(
            "You have a scheduled sending which has not completed.  Are you sure you want to exit?");
    if (app_.settings.BackUpOnExit && app_.db.DatabaseOpen) {
        bool saved = false;
        try {
            saved = views::SaveBackUpFile(app_.services, app_.db.store(), app_.settings.BackUpFilename,
                                          app_.settings.newbackupfilename, app_.db.folder(), false)
                        .saved;
        } catch (const std::exception &) {
            core::debugCaught("FormCloseQuery", &app_.logs);
        }
        if (!saved)
            return app_.op.confirm(
                "An error was encountered saving your back up file.  Do you still want to close?");
    }
    return true;
}

void Tfrmmain::FormClose() {
    // Each step may fail without stopping the others: the program always ends.
    try {
        listView->FormClose();
    } catch (...) {
        core::debugCaught("FormClose", &app_.logs);
    }
    try {
        QSettings placement;
        placement.beginGroup(kPlacementGroup);
        placement.setValue("Geometry", saveGeometry());
        placement.endGroup();
    } catch (...) {
        core::debugCaught("FormClose", &app_.logs);
    }
    try {
        app_.saveSettings();
    } catch (...) {
        core::debugCaught("FormClose", &app_.logs);
    }
    try {
        if (app_.db.DatabaseOpen)
            app_.saveDatabase();
    } catch (...) {
        core::debugCaught("FormClose", &app_.logs);
    }
}

void Tfrmmain::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    try {
        app_.settings.WriteDBPath();
    } catch (...) {
        core::debugCaught("FormDestroy", &app_.logs);
    }
    try {
        app_.recent.save(listdb::recentListFile(app_.settings.settingsFolder()));
    } catch (...) {
        core::debugCaught("FormDestroy", &app_.logs);
    }
}

} // namespace orv::ui
