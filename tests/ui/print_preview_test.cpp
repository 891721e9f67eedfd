// Printing the list: the chosen fields laid out as a table on pages whose top band (the list's name,
// the date, the column headings) repeats on every page, with every row on exactly one page; the
// print command opens a preview of those pages.
#include "support/desktop_fixture.h"
#include "ui/views/list_printout.h"
#include "ui/views/tdlg_export.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

namespace orv::test {
namespace {

views::PrintTable tableOf(int rows) {
    views::PrintTable table{{"E-mail", "Group", "Full Name"}, {}};
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({"member" + std::to_string(i) + "@example.org", i % 2 ? "news" : "default",
                              "Member Number " + std::to_string(i)});
    return table;
}

QImage render(const ui::ListPrintout &printout, const QSize &size, int page) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    printout.paintPage(painter, page);
    return image;
}

TEST(ListPrintout, HeadingsRepeatOnEveryPageAndEveryRowIsOnOnePage) {
    const QSize page(794, 1123); // A4 at 96 dots per inch
    for (int rows : {0, 1, 250}) {
        SCOPED_TRACE(rows);
        ui::ListPrintout printout(tableOf(rows), "Club List", "2026-12-13 10:00:00");
        printout.layout(QRect(QPoint(0, 0), page), 96);
        ASSERT_GE(printout.pageCount(), 1);
        int next = 0;
        for (int p = 0; p < printout.pageCount(); ++p) {
            const auto [first, last] = printout.pageRows(p);
            EXPECT_EQ(first, next);
            EXPECT_TRUE(last > first || rows == 0);
            next = last;
        }
        EXPECT_EQ(next, rows);
        const QRect band(0, 0, page.width(), printout.headerHeight());
        const QImage firstBand = render(printout, page, 0).copy(band);
        QImage blank(band.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        EXPECT_NE(firstBand, blank); // the name, the date and the headings are drawn
        for (int p = 1; p < printout.pageCount(); ++p)
            EXPECT_EQ(render(printout, page, p).copy(band), firstBand) << "page " << p;
        if (printout.pageCount() > 1) {
            const QRect body(0, printout.headerHeight(), page.width(), page.height() / 2);
            EXPECT_NE(render(printout, page, 0).copy(body), render(printout, page, 1).copy(body));
        }
    }
    ui::ListPrintout many(tableOf(250), "Club List", "today");
    many.layout(QRect(QPoint(0, 0), page), 96);
    EXPECT_GT(many.pageCount(), 2);
}

class PrintPreviewTest : public DesktopWithList {};

TEST_F(PrintPreviewTest, PrintCommandOpensAPreviewOfThePagesAfterTheRowsAreRead) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 120; ++i)
        addresses.push_back("member" + std::to_string(i) + "@example.org");
    startWithList({"default"}, addresses, "default");
    int pages = 0;
    bool progressHidden = false;
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgExport *>(w);
        ASSERT_NE(d, nullptr);
        whenModal(
            [&](QWidget *w2) {
                auto *preview = qobject_cast<QPrintPreviewDialog *>(w2);
                ASSERT_NE(preview, nullptr);
                progressHidden = !app.progress.ProgressShown();
                auto *pagesShown = preview->findChild<QPrintPreviewWidget *>();
                ASSERT_NE(pagesShown, nullptr);
                pages = pagesShown->pageCount();
                preview->reject();
            },
            d);
        d->btnOK->click();
    });
    frmmain->findChild<QAction *>("mkPrintClick")->trigger();
    EXPECT_TRUE(progressHidden);
    EXPECT_GE(pages, 2); // 120 rows do not fit on one page
}

} // namespace
} // namespace orv::test
