// The statistics window: the daily activity table, the activity graph, the per-group activity
// table, the group subscriptions by date and the membership pie, with export and print.
#pragma once

#include "app/application.h"
#include "ui/views/stats_charts.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace orv::ui {

class TdlgStats : public QDialog {
    Q_OBJECT
public:
    TdlgStats(app::Application &app, QWidget *parent = nullptr);
    ~TdlgStats() override;

    enum Page { Activity = 0, ActivityGraph = 1, GroupActivity = 2, GroupsByDate = 3, GroupPie = 4 };

    // Opens or closes a group's days under its heading row (other rows: nothing).
    void toggleGroup(int row);
    // "Export...": the chart as a picture, or the grid as a worksheet or web page.
    void btnExportClick();
    // "Print...": the chart on the chosen printer, as many times as the copies asked.
    void btnPrintClick();

    // The save dialog (filter, default name) and the printer choice; tests answer them.
    std::function<QString(const QString &filter, const QString &defaultName)> chooseFile;
    std::function<bool(QPrinter &)> choosePrinter;

    QTabWidget *pages = nullptr;
    QTableWidget *grdActivity = nullptr, *grdGroups = nullptr;
    QLabel *lblActivityTotals = nullptr;
    QChartView *chtActivity = nullptr, *chtGroups = nullptr, *chtPie = nullptr;
    QComboBox *cmbDisplayDays = nullptr, *cmbGroupDisplayDays = nullptr, *cmbGroup = nullptr;
    QCheckBox *chkShowBounces = nullptr;
    QPushButton *btnExport = nullptr, *btnPrint = nullptr, *btnClose = nullptr, *btnInsertDay = nullptr;
    LineChart activityChart, groupsChart;

private:
    QWidget *buildActivity();
    // The Activity page from the daily table, with the column sums.
    void fillActivity();
    // An edited cell stored through the core (a refused value says why and goes back).
    void activityEdited(QTableWidgetItem *item);
    // A new day, its date asked for; a date that does not read or is there already is refused.
    void btnInsertDayClick();
    QWidget *chartPage(QChartView *chart, QComboBox **days, QWidget *extra, LineChart &line);
    void pageChanged(int page);
    // The Group Activity grid: each group's heading row over its days.
    void fillGroups();
    void drawActivity();
    void drawGroups();
    void drawPie();
    QChartView *currentChart() const;

    app::Application &app_;
    std::vector<listdb::DailyRow> rows_;
    bool drawn_[5] = {};
};

} // namespace orv::ui
