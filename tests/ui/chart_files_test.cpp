// A chart saved as a picture: each format by its extension in any letter case, ".bmp" added to a
// bare name, an unsupported extension refused, the overwrite question.
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/views/chart_files.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// Each test gets its own folder, scripted operator and a three-bar chart in a 400 by 300 view.
class ChartFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedOperator op;
    QChartView view;

    void SetUp() override {
        // append and addSeries hand the set and the series to the chart, which owns them from then
        // on, so they are never deleted here.
        auto *set = new QBarSet("Entries");
        *set << 10 << 25 << 40;
        auto *series = new QBarSeries;
        series->append(set);
        view.chart()->addSeries(series);
        view.chart()->setTitle("Mailing List Entries");
        // The saved PNG is checked against this size, so the picture is taken at the view's size.
        view.resize(400, 300);
    }
    QString file(const std::string &name) const { return QString::fromStdString(dir.file(name)); }
};

TEST_F(ChartFilesTest, EachFormatIsWrittenByItsExtension) {
    // Each name is paired with the bytes its file must start with; "PNG" and "Svg" check that the
    // extension is matched in any letter case, and "bare" must come out as a BMP.
    const std::pair<const char *, const char *> cases[] = {
        {"graph.bmp", "BM"}, {"graph.PNG", "\x89PNG"}, {"graph.Svg", "<?xml"}, {"bare", "BM"}};
    for (auto [name, magic] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ui::saveChartToFile(view, op, file(name)));
        // chartFileName gives the name that was actually written ("bare" with ".bmp" added); the
        // folder prefix is cut off because TempDir::read takes a name inside the folder.
        const std::string saved = ui::chartFileName(file(name)).toStdString();
        const std::string content = dir.read(saved.substr(dir.path().size()));
        EXPECT_EQ(content.substr(0, std::string(magic).size()), magic);
    }
    EXPECT_EQ(QImage(file("graph.PNG")).size(), QSize(400, 300));
    EXPECT_NE(dir.read("graph.Svg").find("<svg"), std::string::npos);
}

TEST_F(ChartFilesTest, UnsupportedFormatIsToldAndNothingWritten) {
    // verifyDone below fails the test if this box was never shown, so the refusal must be told and
    // not only returned.
    op.expect(BoxKind::Information, Buttons::Ok, "The format that you specified is not supported.",
              Answer::Ok);
    EXPECT_FALSE(ui::saveChartToFile(view, op, file("graph.gif")));
    EXPECT_FALSE(dir.exists("graph.gif"));
    op.verifyDone();
}

TEST_F(ChartFilesTest, ExistingFileIsReplacedOnlyAfterYes) {
    dir.write("graph.bmp", "old");
    const std::string question =
        "Are you sure you want to overwrite the file, " + dir.file("graph.bmp") + "?";
    // Two answers are queued and used in order: No for the first save, which must leave "old" in
    // place, and Yes for the second.
    op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::No)
        .expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::Yes);
    EXPECT_FALSE(ui::saveChartToFile(view, op, file("graph.bmp")));
    EXPECT_EQ(dir.read("graph.bmp"), "old");
    EXPECT_TRUE(ui::saveChartToFile(view, op, file("graph.bmp")));
    EXPECT_EQ(dir.read("graph.bmp").substr(0, 2), "BM");
    op.verifyDone();
}

} // namespace
} // namespace orv::test
