// The information page's figures and chart, and the statistics window: its grids, the activity
// graph with paging and scrolling, the groups by date, the membership pie, and the chart and grid
// exports and printing, on a list of three entries with statistics written for the test.
#include "core/dates.h"
#include "listdb/sql.h"
#include "support/desktop_fixture.h"
#include "ui/views/chart_files.h"
#include "ui/views/info_page.h"
#include "ui/views/tdlg_stats.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

class StatsWindowTest : public DesktopWithList {
protected:
    long today = core::todayDayNumber();

    void SetUp() override {
        startWithList({"bronze", "gold", "silver"}, {"ann@example.org", "bob@example.org", "cat@example.org"},
                      "gold");
        sql("UPDATE mailist SET Category = 'silver' WHERE Item = 'cat@example.org'");
        sql("DELETE FROM mailstat");
        sql("DELETE FROM mailsubs");
    }
    std::string day(long offset) { return core::dateText(core::dateFromDayNumber(today + offset)); }
    void daily(long offset, int subscribes, int unsubscribes, int bounces, int total) {
        listdb::Statement s(app.db.handle(), "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, "
                                             "Total) VALUES (?1, ?2, ?3, ?4, ?5)");
        s.bindAll(day(offset), subscribes, unsubscribes, bounces, total);
        s.run();
    }
    void perGroup(long offset, const std::string &group, int count) {
        listdb::Statement s(app.db.handle(),
                            "INSERT INTO mailsubs (Date, Category, Count) VALUES (?1, ?2, ?3)");
        s.bindAll(day(offset), group, count);
        s.run();
    }
    // Runs the statistics window from the View menu; act drives it.
    void withStatsWindow(const std::function<void(ui::TdlgStats &)> &act) {
        withDialog<ui::TdlgStats>("mkDisplayStatsClick", act);
    }
};

std::vector<std::pair<QString, int>> lines(QChartView *view) {
    std::vector<std::pair<QString, int>> out;
    for (QAbstractSeries *s : view->chart()->series())
        if (auto *line = qobject_cast<QLineSeries *>(s))
            out.emplace_back(line->name(), static_cast<int>(line->count()));
    return out;
}

TEST_F(StatsWindowTest, InformationPageShowsTheWeekAndOneBarPerWeek) {
    daily(-20, 1, 0, 0, 0); // a leading zero total: no bar
    daily(-10, 2, 0, 0, 5);
    daily(-2, 3, 1, 1, 10);
    daily(-1, 1, 0, 2, -1);
    frmmain->pnlInfo->UpdateInfoDisplay();
    const ui::TpnlInfo &info = *frmmain->pnlInfo;
    EXPECT_EQ(info.lblSubscribes->text(), "4");
    EXPECT_EQ(info.lblUnsubscribes->text(), "1");
    EXPECT_EQ(info.lblBounces->text(), "3");
    EXPECT_EQ(info.lblMovement->text(), "-2"); // 3 entries against the total of 5 met when the walk stops
    EXPECT_EQ(info.chtMAIN->chart()->title(), "Mailing List Entries");
    const auto series = info.chtMAIN->chart()->series();
    ASSERT_EQ(series.size(), 1);
    QBarSet *bars = qobject_cast<QBarSeries *>(series[0])->barSets().value(0);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->at(0), 5);
    EXPECT_EQ(bars->at(1), 10);

    // An event between recomputations advances its figure on the page; a burst of them (a scan) is
    // drawn at most four times a second, and its last figure is never lost.
    app.stats.weekly().raise(listdb::StatSubscribe);
    app.stats.weekly().UpdateWeeklyStatsDisplay();
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.lblSubscribes->text() == "5"; }));
    for (int k = 0; k < 100; ++k) {
        app.stats.weekly().raise(listdb::StatSubscribe);
        app.stats.weekly().UpdateWeeklyStatsDisplay();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.lblSubscribes->text() == "105"; }));
}

TEST_F(StatsWindowTest, WindowShowsTheTablesSeriesAndPie) {
    for (long d = -119; d <= 0; ++d)
        daily(d, 1, d % 2 == 0 ? 1 : 0, 0, 100);
    perGroup(-30, "Gold", 2);
    perGroup(-5, "gold", 1); // letter case ignored: one group
    perGroup(-3, "silver", 4);
    withStatsWindow([&](ui::TdlgStats &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Mailing List Statistics");
        EXPECT_EQ(dlg.grdActivity->rowCount(), 120);
        EXPECT_EQ(dlg.lblActivityTotals->text(), "Subscribes: 120    Unsubscribes: 60    Bounces: 0");
        EXPECT_FALSE(dlg.btnPrint->isVisible());

        dlg.pages->setCurrentIndex(ui::TdlgStats::ActivityGraph);
        EXPECT_TRUE(dlg.btnPrint->isVisible());
        EXPECT_EQ(lines(dlg.chtActivity), (std::vector<std::pair<QString, int>>{
                                              {"Subscribes", 120}, {"Unsubscribes", 120}, {"Bounces", 120}}));
        EXPECT_EQ(dlg.cmbDisplayDays->currentText(), "Display 90 days");
        using Range = std::pair<QString, QString>;
        auto range = [&](long from, long to) {
            return Range{QString::fromStdString(day(from)), QString::fromStdString(day(to))};
        };
        EXPECT_EQ(dlg.activityChart.shownRange(), range(-89, 0));
        dlg.findChild<QPushButton *>("chtActivityLeft")->click();
        EXPECT_EQ(dlg.activityChart.shownRange(), range(-99, -10));
        for (int i = 0; i < 5; ++i)
            dlg.findChild<QPushButton *>("chtActivityLeft")->click();
        EXPECT_EQ(dlg.activityChart.shownRange(), range(-119, -30)); // no further than the first point
        dlg.cmbDisplayDays->setCurrentText("Display 60 days");
        EXPECT_EQ(dlg.activityChart.shownRange(), range(-59, 0));
        dlg.cmbDisplayDays->setCurrentText("Display all entries");
        EXPECT_EQ(dlg.activityChart.shownRange(), range(-119, 0));
        dlg.chkShowBounces->setChecked(false);
        EXPECT_EQ(lines(dlg.chtActivity),
                  (std::vector<std::pair<QString, int>>{{"Subscribes", 120}, {"Unsubscribes", 120}}));

        // Group Activity: a heading per group with its sum, over its days in date order; a heading
        // closes and opens its days.
        dlg.pages->setCurrentIndex(ui::TdlgStats::GroupActivity);
        QTableWidget &groups = *dlg.grdGroups;
        EXPECT_TRUE(groups.isColumnHidden(1));
        std::vector<std::vector<std::string>> shown;
        for (int r = 0; r < groups.rowCount(); ++r)
            shown.push_back(
                {groups.item(r, 0)->text().toStdString(), groups.item(r, 2)->text().toStdString()});
        EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"Group: Gold", "3"},
                                                                {day(-30), "2"},
                                                                {day(-5), "1"},
                                                                {"Group: silver", "4"},
                                                                {day(-3), "4"}}));
        for (int r = 0; r < groups.rowCount(); ++r)
            EXPECT_FALSE(groups.isRowHidden(r)); // every group open at first
        emit groups.cellActivated(0, 0);
        EXPECT_TRUE(groups.isRowHidden(1) && groups.isRowHidden(2));
        EXPECT_FALSE(groups.isRowHidden(3) || groups.isRowHidden(4));
        emit groups.cellActivated(1, 0); // a day row: nothing
        emit groups.cellActivated(0, 0);
        EXPECT_FALSE(groups.isRowHidden(1) || groups.isRowHidden(2));
        // Its export keeps the headings and the days, without the hidden group column.
        dlg.chooseFile = [&](const QString &, const QString &) {
            return QString::fromStdString(home.file("groups.html"));
        };
        dlg.btnExportClick();
        const std::string page = home.read("groups.html");
        EXPECT_NE(page.find("<td>Group: silver</td><td>4</td>"), std::string::npos) << page;
        EXPECT_NE(page.find("<td>" + day(-30) + "</td><td>2</td>"), std::string::npos);
        EXPECT_EQ(page.find(">Group<"), std::string::npos);

        dlg.pages->setCurrentIndex(ui::TdlgStats::GroupsByDate);
        // Each group's line starts with a zero the day before its first record.
        EXPECT_EQ(lines(dlg.chtGroups), (std::vector<std::pair<QString, int>>{{"gold", 3}, {"silver", 2}}));
        op.expect(BoxKind::Information, Buttons::Ok, "No statistics were found for the group, bronze.",
                  Answer::Ok);
        dlg.cmbGroup->setCurrentText("bronze");
        op.verifyDone();
        EXPECT_TRUE(lines(dlg.chtGroups).empty());
        dlg.cmbGroup->setCurrentText("silver");
        EXPECT_EQ(lines(dlg.chtGroups), (std::vector<std::pair<QString, int>>{{"silver", 2}}));

        dlg.pages->setCurrentIndex(ui::TdlgStats::GroupPie);
        const auto pies = dlg.chtPie->chart()->series();
        ASSERT_EQ(pies.size(), 1);
        auto *pie = qobject_cast<QPieSeries *>(pies[0]);
        ASSERT_EQ(pie->count(), 2); // bronze has no entry
        EXPECT_EQ(pie->slices()[0]->label(), "gold 2");
        EXPECT_EQ(pie->slices()[0]->value(), 2);
        EXPECT_EQ(pie->slices()[1]->label(), "silver 1");
    });
}

TEST_F(StatsWindowTest, ChartsAndGridsAreExportedAndChartsPrinted) {
    daily(-1, 2, 1, 0, 3);
    daily(0, 1, 0, 1, 3);
    withStatsWindow([&](ui::TdlgStats &dlg) {
        QString answer;
        dlg.chooseFile = [&](const QString &, const QString &) { return answer; };
        dlg.pages->setCurrentIndex(ui::TdlgStats::ActivityGraph);
        struct Case {
            const char *name;
            const char *refusal;
            QByteArray start; // the file's first bytes
        };
        const Case cases[] = {
            {"graph.png", nullptr, "\x89PNG"},
            {"graph.svg", nullptr, "<?xml"},
            {"graph", nullptr, "BM"}, // no extension: a bitmap
            {"graph.gif", "The format that you specified is not supported.", {}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            answer = QString::fromStdString(home.file(c.name));
            if (c.refusal)
                op.expect(BoxKind::Information, Buttons::Ok, c.refusal, Answer::Ok);
            dlg.btnExportClick();
            op.verifyDone();
            QFile file(c.refusal ? answer : ui::chartFileName(answer));
            if (!c.refusal) {
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.read(c.start.size()) == c.start);
            } else {
                EXPECT_FALSE(file.exists());
            }
        }
        EXPECT_FALSE(QImage(QString::fromStdString(home.file("graph.png"))).isNull());

        dlg.pages->setCurrentIndex(ui::TdlgStats::Activity);
        answer = QString::fromStdString(home.file("activity.html"));
        dlg.btnExportClick();
        const std::string page = home.read("activity.html");
        EXPECT_NE(page.find("Unsubscribes"), std::string::npos);
        EXPECT_NE(page.find(day(-1)), std::string::npos);

        dlg.pages->setCurrentIndex(ui::TdlgStats::GroupPie);
        const QString pdf = QString::fromStdString(home.file("pie.pdf"));
        dlg.choosePrinter = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        dlg.btnPrintClick();
        QFile printed(pdf);
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        EXPECT_EQ(printed.read(4), "%PDF");
    });
}

TEST_F(StatsWindowTest, ActivityTableIsEditedInPlaceAndTakesNewDays) {
    daily(-2, 3, 1, 0, 10);
    daily(-1, 1, 0, 2, -1);
    withStatsWindow([&](ui::TdlgStats &dlg) {
        QTableWidget &grid = *dlg.grdActivity;
        ASSERT_EQ(grid.rowCount(), 2);
        EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsEditable); // the date is the key
        EXPECT_TRUE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
        // A count and a note stored; the sums follow.
        grid.item(0, 1)->setText("7");
        grid.item(1, 4)->setText("newsletter went out");
        EXPECT_EQ(dlg.lblActivityTotals->text(), "Subscribes: 8    Unsubscribes: 1    Bounces: 2");
        // A value that is not a count is refused and the cell shows the stored one again.
        op.expect(BoxKind::Information, Buttons::Ok, "'-4' is not a valid number for Bounces.", Answer::Ok);
        grid.item(1, 3)->setText("-4");
        EXPECT_EQ(grid.item(1, 3)->text(), "2");
        // A new day, asked for; one already there is refused.
        op.expectInput("Insert Day", day(-5));
        dlg.btnInsertDay->click();
        op.expectInput("Insert Day", day(-5));
        op.expect(BoxKind::Information, Buttons::Ok, "The day " + day(-5) + " is already in the table.",
                  Answer::Ok);
        dlg.btnInsertDay->click();
        ASSERT_EQ(grid.rowCount(), 3);
        EXPECT_EQ(grid.item(0, 0)->text().toStdString(), day(-5));
        // The graph is drawn from the table as edited.
        dlg.pages->setCurrentIndex(ui::TdlgStats::ActivityGraph);
        EXPECT_EQ(lines(dlg.chtActivity).at(0).second, 3);
    });
    op.verifyDone();
    listdb::Statement s(app.db.handle(), "SELECT Subscribes, Notes, Total FROM mailstat WHERE Date = ?1");
    s.bind(1, day(-2));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.getInt64(0), 7);
    EXPECT_EQ(s.getInt64(2), 10); // the recorded list size is kept
    s.reset();
    s.bind(1, day(-1));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.getText(1), "newsletter went out");
    s.reset();
    s.bind(1, day(-5));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.getInt64(0), 0);
    EXPECT_EQ(s.getInt64(2), -1);
}

} // namespace
} // namespace orv::test
