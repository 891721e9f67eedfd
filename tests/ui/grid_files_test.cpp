// The grid saved as a worksheet and as a web page: the shown columns in their order with their
// captions, every row, values escaped in the page; the overwrite question; a failing write.
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/views/grid_files.h"

#include <QHeaderView>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// Each test gets a folder, a scripted operator and a two-row, three-column grid whose shown order
// differs from the model's.
class GridFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedOperator op;
    QStandardItemModel model{0, 3};
    QTableView grid;

    void SetUp() override {
        model.setHorizontalHeaderLabels({"E-mail Address", "Group", "Bounces"});
        model.appendRow(
            {new QStandardItem("ann@example.org"), new QStandardItem("<b>news</b>"), new QStandardItem("2")});
        model.appendRow(
            {new QStandardItem("bob@example.org"), new QStandardItem("staff"), new QStandardItem("0")});
        grid.setModel(&model);
        // moveSection changes only the shown order; model column 1 stays "Group", so the save must
        // follow the header's shown order to write Group first.
        grid.horizontalHeader()->moveSection(1, 0); // Group shown first
        // The hidden column must not appear in either file.
        grid.setColumnHidden(2, true);              // Bounces hidden
    }
    std::string unzip(const std::string &file, const char *member) {
        QProcess p;
        // A worksheet file is a zip archive; "unzip -p" prints one member to standard output.
        p.start("unzip", {"-p", QString::fromStdString(file), member});
        EXPECT_TRUE(p.waitForFinished(10000));
        return p.readAllStandardOutput().toStdString();
    }
};

TEST_F(GridFilesTest, WebPageHoldsTheShownColumnsInOrderWithEscapedValues) {
    const std::string file = dir.file("list.html");
    ASSERT_TRUE(ui::SaveGridToFile(false, grid, op, QString::fromStdString(file)));
    // The rows are written under the progress window, closed again at the end.
    EXPECT_EQ(op.progressOpenCount, 1);
    EXPECT_FALSE(op.progressOpen);
    const std::string page = dir.read("list.html");
    const auto group = page.find(">Group</th>"), email = page.find(">E-mail Address</th>");
    ASSERT_NE(group, std::string::npos);
    ASSERT_NE(email, std::string::npos);
    // Group's heading before E-mail Address's shows the shown order was used, not the model's.
    EXPECT_LT(group, email);
    // The hidden column's caption is nowhere in the page.
    EXPECT_EQ(page.find("Bounces"), std::string::npos);
    // Cells are in the shown order with the markup escaped, so the value is shown as text.
    EXPECT_NE(page.find("<tr><td>&lt;b&gt;news&lt;/b&gt;</td><td>ann@example.org</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>staff</td><td>bob@example.org</td></tr>"), std::string::npos);
}

TEST_F(GridFilesTest, WorksheetHoldsTheCaptionsAndRows) {
    const std::string file = dir.file("list.xlsx");
    ASSERT_TRUE(ui::SaveGridToFile(true, grid, op, QString::fromStdString(file)));
    // "PK" is the zip signature a worksheet file starts with.
    EXPECT_EQ(dir.read("list.xlsx").substr(0, 2), "PK");
    const std::string strings = unzip(file, "xl/sharedStrings.xml");
    // Text cells go into the shared strings part, which is XML, hence the escaped form of the
    // markup value.
    for (const char *text :
         {"Group", "E-mail Address", "ann@example.org", "&lt;b&gt;news&lt;/b&gt;", "staff"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    EXPECT_EQ(strings.find("Bounces"), std::string::npos);
    // Two data rows under the heading row.
    const std::string sheet = unzip(file, "xl/worksheets/sheet1.xml");
    // Row 1 holds the captions and rows 2 and 3 the two data rows, so row 3 exists and row 4 does
    // not.
    EXPECT_NE(sheet.find("<row r=\"3\""), std::string::npos);
    EXPECT_EQ(sheet.find("<row r=\"4\""), std::string::npos);
}

TEST_F(GridFilesTest, ExistingFileIsOverwrittenOnlyAfterYes) {
    dir.write("list.html", "old");
    const QString file = QString::fromStdString(dir.file("list.html"));
    const std::string question =
        "Are you sure you want to overwrite the file, " + dir.file("list.html") + "?";
    // One answer is queued before each save, and each save uses the one queued for it.
    op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::No);
    EXPECT_FALSE(ui::SaveGridToFile(false, grid, op, file));
    EXPECT_EQ(dir.read("list.html"), "old");
    op.expect(BoxKind::Confirmation, Buttons::YesNo, question, Answer::Yes);
    EXPECT_TRUE(ui::SaveGridToFile(false, grid, op, file));
    // Only a change is checked; the page's content is covered by the other tests.
    EXPECT_NE(dir.read("list.html"), "old");
    op.verifyDone();
}

TEST_F(GridFilesTest, AFileThatCannotBeWrittenIsTold) {
    // Both formats are tried on a path under folders that do not exist, each expecting its own
    // warning.
    for (bool worksheet : {true, false}) {
        op.expect(BoxKind::Warning, Buttons::Ok, "An error was encountered saving your file.", Answer::Ok);
        EXPECT_FALSE(
            ui::SaveGridToFile(worksheet, grid, op, QString::fromStdString(dir.file("no/such/folder/x"))));
    }
    op.verifyDone();
}

} // namespace
} // namespace orv::test
