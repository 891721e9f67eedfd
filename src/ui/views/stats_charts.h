// Drawing the statistics as Qt Charts: the information page's bars, the line graphs with their
// paging by points per page and scrolling, and the membership pie.
#pragma once

#include "views/info_figures.h"
#include "views/statistics_series.h"

#include <QtCharts/QChartView>
#include <vector>

namespace orv::ui {

// A chart view with its title; the legend at the bottom or none.
QChartView *makeChartView(const QString &title, bool legend, QWidget *parent);

// One bar series of the list size, the dates as labels.
void showBars(QChart &chart, const std::vector<views::Bar> &bars);
// The membership pie, each slice labelled with its group and value.
void showPie(QChart &chart, const std::vector<views::Slice> &slices);

// Line series over a date axis with paging: a page shows pointsPerPage points (0: all), starting
// with the newest page; scrolling moves the shown range by points.
class LineChart {
public:
    void attach(QChart &chart) { chart_ = &chart; }
    void show(const std::vector<views::Series> &series);
    // Shows the newest page of this many points.
    void setPointsPerPage(int points);
    void scroll(int points);
    int pointsPerPage() const { return perPage_; }
    // The dates of the shown range's ends ("YYYY-MM-DD"), empty without points.
    std::pair<QString, QString> shownRange() const;

private:
    void applyRange();
    QChart *chart_ = nullptr;
    std::vector<qint64> xs_; // every x of every series, sorted, once each
    int perPage_ = 0, first_ = 0;
};

} // namespace orv::ui
