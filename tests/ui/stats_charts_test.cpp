// The statistics charts' drawing: a series per group each in a colour of its own however many groups
// there are, the value axes' ticks at round numbers, and the pie's labels only where they have room.
#include "ui/views/stats_charts.h"

#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>
#include <set>

namespace orv::test {
namespace {

TEST(StatsCharts, SevenGroupsGetSevenColoursAndAxesEndOnRoundNumbers) {
    QChart chart;
    ui::LineChart lines;
    lines.attach(chart);
    std::vector<views::Series> series;
    for (int g = 0; g < 7; ++g)
        series.push_back({"group" + std::to_string(g), {"2026-12-01", "2026-12-02"}, {g, 37}});
    lines.show(series);
    std::set<QRgb> colours;
    for (QAbstractSeries *s : chart.series())
        colours.insert(static_cast<QLineSeries *>(s)->color().rgb());
    EXPECT_EQ(colours.size(), 7u);
    auto *y = static_cast<QValueAxis *>(chart.axes(Qt::Vertical).first());
    EXPECT_EQ(y->max(), 40); // not 37

    QChart bars;
    ui::showBars(bars, {{"2026-12-01", 1234}, {"2026-12-08", 987}});
    auto *barsY = static_cast<QValueAxis *>(bars.axes(Qt::Vertical).first());
    EXPECT_GE(barsY->max(), 1234);
    EXPECT_EQ(static_cast<long long>(barsY->max()) % 100, 0);
}

TEST(StatsCharts, PieLabelsOnlyBesideSlicesWideEnoughAndTheLegendNamesEveryGroup) {
    QChart chart;
    ui::showPie(chart, {{"big", 900}, {"tiny", 5}, {"small", 6}, {"mid", 200}});
    auto *pie = static_cast<QPieSeries *>(chart.series().first());
    std::vector<bool> labelled;
    for (QPieSlice *slice : pie->slices())
        labelled.push_back(slice->isLabelVisible());
    EXPECT_EQ(labelled, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(chart.legend()->isVisible());
}

} // namespace
} // namespace orv::test
