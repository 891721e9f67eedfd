// The information page's top panel over the open database.
#include "ui/views/info_page.h"

#include "core/dates.h"
#include "listdb/maintenance.h"
#include "ui/views/stats_charts.h"
#include "views/info_figures.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace orv::ui {

// The panel is a grid with captions in column 0 and values in column 1. The week box spans rows 0
// to 3 in column 2, the chart fills row 4 across all three columns, and the last-scan line sits in
// row 5.
TpnlInfo::TpnlInfo(app::Application &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName("pnlInfo");
    auto *grid = new QGridLayout(this);
    lblRename = new QLabel("<a href=\"rename\">DB Name:</a>", this);
    lblRename->setObjectName("lblRename");
    lblDBName = new QLabel(this);
    lblDBName->setObjectName("lblDBName");
    QFont large = lblDBName->font();
    // Half as large again as the label's font: a 10-point font becomes 15 points.
    large.setPointSize(large.pointSize() * 3 / 2);
    large.setBold(true);
    lblDBName->setFont(large);
    lblFolder = new QLabel(this);
    lblFolder->setObjectName("lblFolder");
    // A small minimum lets the panel shrink, and showFolder then shortens the path to whatever
    // width the label ends up with.
    lblFolder->setMinimumWidth(50);
    lblRecordCount = new QLabel(this);
    lblRecordCount->setObjectName("lblRecordCount");
    lblGroups = new QLabel(this);
    lblGroups->setObjectName("lblGroups");
    grid->addWidget(lblRename, 0, 0);
    grid->addWidget(lblDBName, 0, 1);
    grid->addWidget(new QLabel("Folder:", this), 1, 0);
    grid->addWidget(lblFolder, 1, 1);
    grid->addWidget(new QLabel("Entries:", this), 2, 0);
    grid->addWidget(lblRecordCount, 2, 1);
    grid->addWidget(new QLabel("Groups:", this), 3, 0);
    grid->addWidget(lblGroups, 3, 1);
    auto *week = new QGroupBox("Last Seven Days:", this);
    week->setObjectName("pnlWeek");
    auto *weekGrid = new QGridLayout(week);
    int row = 0;
    // Each tuple gives the member to fill, its caption and its object name. The labels read "0"
    // until the first weekly figures arrive.
    for (auto [label, caption, name] : {std::tuple{&lblSubscribes, "Subscribes:", "lblSubscribes"},
                                        std::tuple{&lblUnsubscribes, "Unsubscribes:", "lblUnsubscribes"},
                                        std::tuple{&lblBounces, "Bounces:", "lblBounces"},
                                        std::tuple{&lblMovement, "Movement:", "lblMovement"}}) {
        *label = new QLabel("0", week);
        (*label)->setObjectName(name);
        weekGrid->addWidget(new QLabel(caption, week), row, 0);
        weekGrid->addWidget(*label, row++, 1);
    }
    grid->addWidget(week, 0, 2, 4, 1);
    lblLastScan = new QLabel(this);
    lblLastScan->setObjectName("lblLastScan");
    lblLastScan->setAccessibleName("Last scan");
    lblLastScan->hide(); // until a scan ran
    grid->addWidget(lblLastScan, 5, 0, 1, 3);
    chtMAIN = makeChartView("Mailing List Entries", false, this);
    chtMAIN->setObjectName("chtMAIN");
    grid->addWidget(chtMAIN, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    connect(lblRename, &QLabel::linkActivated, this, [this] { lblRenameClick(); });
    // The listener only stores the figures and asks the throttle to run. The labels are set when
    // the throttle fires, so a burst of changes costs a single relayout.
    app_.stats.weekly().setListener([this](const listdb::WeeklyFigures &figures) {
        weekly_ = figures;
        weeklyRefresh_.request();
    });
}

TpnlInfo::~TpnlInfo() {
    // Cleared because the listener captures this, so the statistics must not keep calling into a
    // destroyed panel.
    app_.stats.weekly().setListener({});
}

void TpnlInfo::UpdateWeeklyStatsDisplay(const listdb::WeeklyFigures &figures) {
    lblSubscribes->setText(QString::number(figures.subscribes));
    lblUnsubscribes->setText(QString::number(figures.unsubscribes));
    lblBounces->setText(QString::number(figures.bounces));
    // Movement is shown as the text WeeklyStats gives for it, not as a bare number.
    lblMovement->setText(QString::fromStdString(listdb::WeeklyStats::movementText(figures.movement)));
}

void TpnlInfo::showLastScan(const QString &summary) {
    lblLastScan->setText(summary);
    // An empty summary hides the line again.
    lblLastScan->setVisible(!summary.isEmpty());
}

void TpnlInfo::UpdateInfoDisplay() {
    const bool open = app_.db.DatabaseOpen;
    if (open) {
        // The wait cursor covers recomputing the page's figures for today's day serial from the
        // application clock; only the bars are shown here.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const views::InfoPage page =
            views::UpdateInfoDisplay(app_.db, app_.settings, app_.stats, core::nowDaySerial(app_.clock));
        showBars(*chtMAIN->chart(), page.bars);
        QApplication::restoreOverrideCursor();
    } else {
        // With no database, the chart is emptied and zeroed figures are queued so that the week
        // box goes back to 0.
        showBars(*chtMAIN->chart(), {});
        weekly_ = {};
        weeklyRefresh_.request();
    }
    // Flushing applies any pending weekly figures now instead of after the throttle interval.
    weeklyRefresh_.flush();
    lblDBName->setText(open ? QString::fromStdString(app_.db.DatabaseName) : QString());
    lblRecordCount->setText(open ? QString::number(app_.db.EntryCount) : QString());
    // The group count comes from the settings and is shown even when no database is open.
    lblGroups->setText(QString::number(app_.settings.Cats.size()));
    lblRename->setEnabled(open);
    showFolder();
}

void TpnlInfo::showFolder() {
    // With no database, both the text and the tooltip are empty. The predicate tells shortenFolder
    // whether a candidate fits the label's current pixel width, and the tooltip keeps the full
    // path.
    const QString folder = app_.db.DatabaseOpen ? QString::fromStdString(app_.db.folder()) : QString();
    const QFontMetrics metrics(lblFolder->font());
    const int width = lblFolder->width();
    lblFolder->setText(
        QString::fromStdString(views::shortenFolder(folder.toStdString(), [&](const std::string &text) {
            return metrics.horizontalAdvance(QString::fromStdString(text)) <= width;
        })));
    lblFolder->setToolTip(folder);
}

void TpnlInfo::resizeEvent(QResizeEvent *event) {
    // The folder is shortened again after each resize because the fit depends on the label's
    // width.
    QWidget::resizeEvent(event);
    showFolder();
}

void TpnlInfo::lblRenameClick() {
    if (!app_.db.DatabaseOpen)
        return;
    listdb::RenameDatabase(app_.db, app_.op);
    // The whole panel is refreshed so that the new name shows.
    UpdateInfoDisplay();
}

} // namespace orv::ui
