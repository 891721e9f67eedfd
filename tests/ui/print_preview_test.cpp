// Printing the list: the chosen fields laid out as a table on pages whose top band (the list's name,
// the date, the column headings) repeats on every page, with every row on exactly one page; the
// print command opens a preview that draws only the pages in sight; printing many pages shows
// progress and can be cancelled.
#include "support/desktop_fixture.h"
#include "ui/views/list_print_preview.h"
#include "ui/views/list_printout.h"
#include "ui/views/tdlg_export.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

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
                auto *preview = qobject_cast<ui::ListPrintPreview *>(w2);
                ASSERT_NE(preview, nullptr);
                progressHidden = !app.progress.ProgressShown();
                pages = preview->spnPage->maximum();
                preview->reject();
            },
            d);
        d->btnOK->click();
    });
    frmmain->findChild<QAction *>("mkPrintClick")->trigger();
    EXPECT_TRUE(progressHidden);
    EXPECT_GE(pages, 2); // 120 rows do not fit on one page
}

QPrinter &toPdf(QPrinter &printer, const QString &file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return printer;
}

// A preview over a PDF printer; tests answer its print dialog.
struct PdfPreview {
    PdfPreview(int rows, app::Application &app, const QString &pdf)
        : printout(tableOf(rows), "Club List", "2026-12-13 10:00:00"),
          preview(printout, toPdf(printer, pdf), app.op, app.progress) {
        preview.choosePrinter = [](QPrinter &) { return true; };
    }
    QPrinter printer{QPrinter::HighResolution};
    ui::ListPrintout printout;
    ui::ListPrintPreview preview;
};

TEST_F(PrintPreviewTest, PreviewDrawsOnlyThePagesInSight) {
    const int rows = 20000;
    const QString pdf = QString::fromStdString(home.file("list.pdf"));
    PdfPreview p(rows, app, pdf);
    ui::ListPrintPreview &preview = p.preview;
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage shown = preview.pageView->viewport()->grab().toImage();
    const int pages = p.printout.pageCount();
    ASSERT_GT(pages, 100);
    EXPECT_EQ(preview.spnPage->value(), 1);
    EXPECT_EQ(preview.lblPageCount->text(), QString(" of %1 ").arg(pages));
    // Page 1 with its headings is drawn, and only the few pages in sight.
    const auto [first, last] = p.printout.pageRows(0);
    EXPECT_GE(p.printout.rowsDrawn(), last - first);
    EXPECT_LE(p.printout.rowsDrawn(), 10 * (last - first));
    const QRect band(preview.pageView->viewport()->width() / 4, 12, preview.pageView->viewport()->width() / 2,
                     preview.pageView->viewport()->height() / 8);
    QImage white(band.size(), shown.format());
    white.fill(Qt::white);
    EXPECT_NE(shown.copy(band), white); // the name, the date and the headings

    // The last page is drawn when it comes into sight, and it is the one the page box shows.
    const long long before = p.printout.rowsDrawn();
    preview.actLast->trigger();
    preview.pageView->viewport()->grab();
    EXPECT_EQ(preview.spnPage->value(), pages);
    EXPECT_FALSE(preview.actNext->isEnabled());
    EXPECT_LE(p.printout.rowsDrawn() - before, 10 * (last - first));
    preview.spnPage->setValue(3);
    EXPECT_EQ(preview.pageView->currentPage(), 2);
    // Zoomed out, several pages are in sight; the last page is still the one at the top.
    for (int i = 0; i < 6; ++i)
        preview.actZoomOut->trigger();
    preview.actLast->trigger();
    EXPECT_EQ(preview.pageView->currentPage(), pages - 1);
    EXPECT_EQ(preview.spnPage->value(), pages);
    // Landscape lays out again: fewer rows fit a page, so there are more pages.
    preview.actLandscape->trigger();
    EXPECT_GT(p.printout.pageCount(), pages);
    EXPECT_EQ(preview.spnPage->maximum(), p.printout.pageCount());
    EXPECT_LT(p.printout.rowsDrawn(), rows);
}

TEST_F(PrintPreviewTest, PrintingShowsProgressCanBeCancelledAndTellsAFailure) {
    const QString pdf = QString::fromStdString(home.file("list.pdf"));
    {
        PdfPreview p(600, app, pdf);
        op.cancelAtPump(3);
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                  Answer::Yes);
        p.preview.btnPrintClick();
        op.verifyDone();
        EXPECT_FALSE(p.preview.printed());
        EXPECT_FALSE(QFile::exists(pdf)); // nothing half written is left
        EXPECT_FALSE(app.progress.ProgressShown());
    }
    {
        // A file that cannot be written is told, not taken for a print.
        PdfPreview p(10, app, QString::fromStdString(home.file("no-such-folder/list.pdf")));
        op.expect(BoxKind::Warning, Buttons::Ok, ui::kPrintFailed, Answer::Ok);
        p.preview.btnPrintClick();
        op.verifyDone();
        EXPECT_FALSE(p.preview.printed());
    }
    PdfPreview p(600, app, pdf);
    const int pages = p.printout.pageCount();
    op.progressMessages.clear();
    p.preview.btnPrintClick();
    EXPECT_TRUE(p.preview.printed());
    EXPECT_EQ(op.progressMessages.back(),
              "Printing page " + std::to_string(pages) + " of " + std::to_string(pages));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), "%PDF");
    EXPECT_EQ(p.printout.rowsDrawn(), 600); // every row printed once
}

} // namespace
} // namespace orv::test
