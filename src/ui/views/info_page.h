// The information page: the database's name (with the link that renames it), its folder shortened
// to fit, the number of entries and of groups, the last seven days' figures and the chart of the
// list size.
#pragma once

#include "app/application.h"
#include "ui/core/throttle.h"

#include <QWidget>

class QLabel;
class QChartView;

namespace orv::ui {

class TpnlInfo : public QWidget {
    Q_OBJECT
public:
    TpnlInfo(app::Application &app, QWidget *parent = nullptr);

    // Shows the name, the folder, the entry count and the group count of the open database, and
    // recomputes the weekly figures and the chart.
    void UpdateInfoDisplay();
    // The four figures as the statistics hold them.
    void UpdateWeeklyStatsDisplay(const listdb::WeeklyFigures &figures);
    // The last scan's outcome, in one line below the figures.
    void showLastScan(const QString &summary);
    // The "DB Name:" link: asks for the new name; the name reaches DBInfo.ddt at the next save.
    void lblRenameClick();

    QLabel *lblRename = nullptr, *lblDBName = nullptr, *lblFolder = nullptr, *lblRecordCount = nullptr,
           *lblGroups = nullptr, *lblLastScan = nullptr;
    QLabel *lblSubscribes = nullptr, *lblUnsubscribes = nullptr, *lblBounces = nullptr,
           *lblMovement = nullptr;
    QChartView *chtMAIN = nullptr;

    ~TpnlInfo() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFolder();
    app::Application &app_;
    // The statistics change with every request of a scan: the labels follow at most four times a
    // second (each change lays out and repaints the page).
    listdb::WeeklyFigures weekly_;
    Throttle weeklyRefresh_{250, [this] { UpdateWeeklyStatsDisplay(weekly_); }};
};

} // namespace orv::ui
