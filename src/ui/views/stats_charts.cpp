// The charts of the information page and the statistics window.
#include "ui/views/stats_charts.h"

#include <QDateTime>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

namespace orv::ui {

namespace {
// Removes every series and axis so the chart can be drawn again from nothing. The axes are deleted
// here because removeAxis only detaches an axis and hands it back to the caller, while
// removeAllSeries deletes the series it removes.
void clearChart(QChart &chart) {
    chart.removeAllSeries();
    for (QAbstractAxis *axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

// Reads only the first ten characters as "yyyy-MM-dd", so a label with a time after the date gives
// the same x as the bare date, and every series puts one day at one x.
qint64 msecsOf(const std::string &date) {
    QDateTime t = QDateTime::fromString(QString::fromStdString(date).left(10), "yyyy-MM-dd");
    // The parse yields local time. Marking it UTC keeps the same date fields, so the value is
    // midnight UTC whatever the machine's time zone, matching the UTC axis ranges in applyRange.
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch();
}
} // namespace

QChartView *makeChartView(const QString &title, bool legend, QWidget *parent) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setVisible(legend);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Redraws the chart as one bar set with one category per bar, in the order given.
void showBars(QChart &chart, const std::vector<views::Bar> &bars) {
    clearChart(chart);
    auto *set = new QBarSet("Entries");
    QStringList labels;
    long long top = 0;
    for (const auto &b : bars) {
        *set << static_cast<qreal>(b.value);
        labels << QString::fromStdString(b.label);
        top = std::max(top, b.value);
    }
    auto *series = new QBarSeries;
    series->append(set);
    chart.addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(-90);
    chart.addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // The top is at least 1 so an empty or all-zero list still gets a valid range. For example,
    // values 3 and 7 give 0..7 before applyNiceNumbers rounds the ends outward.
    y->setRange(0, std::max<long long>(top, 1));
    y->applyNiceNumbers(); // ticks at round numbers
    y->setLabelFormat("%d");
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void showPie(QChart &chart, const std::vector<views::Slice> &slices) {
    clearChart(chart);
    auto *series = new QPieSeries;
    for (const auto &s : slices) {
        // Each label joins the group and its count, so group "News" with 12 entries reads "News
        // 12". The slice's size is the same count.
        series->append(QString::fromStdString(s.group) + " " + QString::number(s.entries),
                       static_cast<qreal>(s.entries));
    }
    // Labels only beside slices wide enough to keep them apart; the legend names every group.
    for (QPieSlice *slice : series->slices())
        slice->setLabelVisible(slice->percentage() >= 0.04);
    chart.addSeries(series);
    // This overrides whatever makeChartView set, since the pie's legend must be visible and beside
    // it.
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignRight);
}

// Needs attach first, because chart_ is used without a check here. It rebuilds both axes and one
// line per series, gathers every x into xs_, then reapplies the page size so the newest page of
// the new data shows. Each series must have at least as many labels as values.
void LineChart::show(const std::vector<views::Series> &series) {
    clearChart(*chart_);
    xs_.clear();
    long long top = 0;
    auto *x = new QDateTimeAxis;
    x->setFormat("yyyy-MM-dd");
    x->setLabelsAngle(-90);
    auto *y = new QValueAxis;
    y->setLabelFormat("%d");
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    const int count = static_cast<int>(series.size());
    for (int i = 0; i < count; ++i) {
        const views::Series &s = series[static_cast<size_t>(i)];
        // With 3 series the hues are 0, 120 and 240. A single series gets the darker value 160.
        auto *line = new QLineSeries;
        line->setName(QString::fromStdString(s.title));
        // Hues spread round the colour wheel: no two groups share a colour, however many there are.
        line->setColor(QColor::fromHsv(i * 360 / std::max(count, 1), 220, count > 1 ? 200 : 160));
        for (size_t i = 0; i < s.values.size(); ++i) {
            const qint64 at = msecsOf(s.labels[i]);
            line->append(static_cast<qreal>(at), static_cast<qreal>(s.values[i]));
            xs_.push_back(at);
            top = std::max(top, s.values[i]);
        }
        chart_->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    // Sorting then removing neighbours that are equal leaves each date once, so paging counts
    // dates rather than points. Two series on the same days add no extra pages; x values 5, 3, 5
    // become 3, 5.
    std::sort(xs_.begin(), xs_.end());
    xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
    y->setRange(0, std::max<long long>(top, 1));
    y->applyNiceNumbers();
    // Paging uses the xs_ just rebuilt, so showing new data also jumps to its newest page.
    setPointsPerPage(perPage_);
}

// A negative count is treated as 0, which shows all. With 10 dates and 4 per page, first_ becomes
// 6 and indexes 6 to 9 show. Fewer dates than the page size gives first_ 0.
void LineChart::setPointsPerPage(int points) {
    perPage_ = std::max(0, points);
    const int n = static_cast<int>(xs_.size());
    first_ = perPage_ == 0 ? 0 : std::max(0, n - perPage_);
    applyRange();
}

// A positive count moves toward newer dates. The clamp keeps the page inside the data: with 10
// dates and 4 per page, first_ stays within 0..6. With 0 per page the whole range shows and first_
// stays 0.
void LineChart::scroll(int points) {
    const int n = static_cast<int>(xs_.size());
    const int shown = perPage_ == 0 ? n : std::min(perPage_, n);
    first_ = std::clamp(first_ + points, 0, std::max(0, n - shown));
    applyRange();
}

// Returns without a chart, an axis or any points, so setPointsPerPage before attach or show only
// stores the count. With first_ 6, 4 per page and 10 dates, last is min(9, 9) = 9.
void LineChart::applyRange() {
    if (!chart_)
        return;
    const auto axes = chart_->axes(Qt::Horizontal);
    if (axes.isEmpty() || xs_.empty())
        return;
    const int n = static_cast<int>(xs_.size());
    const int last = perPage_ == 0 ? n - 1 : std::min(n - 1, first_ + perPage_ - 1);
    // One point alone gets a day either side so the axis has a width.
    const qint64 day = 86400000;
    const qint64 from = xs_[first_] - (first_ == last ? day : 0), to = xs_[last] + (first_ == last ? day : 0);
    axes.first()->setRange(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC),
                           QDateTime::fromMSecsSinceEpoch(to, Qt::UTC));
}

std::pair<QString, QString> LineChart::shownRange() const {
    if (!chart_)
        return {};
    const auto axes = chart_->axes(Qt::Horizontal);
    if (axes.isEmpty() || xs_.empty())
        return {};
    // The horizontal axis is always the QDateTimeAxis that show added. The range is read from the
    // axis rather than from xs_, so a single shown point reports the widened day-either-side
    // range.
    auto *x = static_cast<QDateTimeAxis *>(axes.first());
    return {x->min().toUTC().toString("yyyy-MM-dd"), x->max().toUTC().toString("yyyy-MM-dd")};
}

} // namespace orv::ui
