// The print preview of a 100,000-entry list, headless (offscreen platform): from the rows in hand to
// the preview's first page painted. The yardstick is the toolkit's own preview (QPrintPreviewWidget),
// which records every page before it shows the first.
// Usage: print_preview_bench [runs]
#include "bench_support.h"

#include "core/progress.h"
#include "ui/views/list_print_preview.h"
#include "ui/views/list_printout.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEntries = 100000;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Watches events without consuming them: returning false lets the paint still reach the widget.
// The painted flag is never reset, so each wait needs a fresh PaintSeen.
struct PaintSeen : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Installs the filter and then pumps events in slices of at most 50 ms, so the call returns only
// once a paint of this widget has been seen.
void waitForPaint(QWidget &shown, PaintSeen &seen) {
    shown.installEventFilter(&seen);
    while (!seen.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Builds 100,000 rows of four columns; the group cycles through 20 values, so row 25 lands in
// group5.
views::PrintTable table() {
    views::PrintTable t{{"E-mail", "Group", "Full Name", "Insert Date"}, {}};
    t.rows.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        t.rows.push_back({"member" + std::to_string(i) + "@example.com", "group" + std::to_string(i % 20),
                          "Member Number " + std::to_string(i), "2024-05-01 10:00:00"});
    return t;
}

// Sorts a copy and returns the upper middle: with 4 runs, index 2, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // At least one run, so ours is never empty for median() and front() below.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Set before the QApplication is constructed, which is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    bench::YesOperator op;
    core::Progress progress(op);
    const views::PrintTable rows = table();

    std::vector<double> ours;
    long long drawn = 0;
    int pages = 0;
    for (int r = 0; r < runs; ++r) {
        // The table is copied before the clock starts, so the copy is not timed.
        views::PrintTable copy = rows; // the print command hands its table over
        const auto t = Clock::now();
        QPrinter printer(QPrinter::HighResolution);
        ui::ListPrintout printout(std::move(copy), "Club List", "2026-12-13 10:00:00");
        ui::ListPrintPreview preview(printout, printer, op, progress);
        PaintSeen seen;
        preview.show();
        // Timing stops at the first paint of the page view's viewport, not of the preview's frame.
        waitForPaint(*preview.pageView->viewport(), seen);
        ours.push_back(msSince(t));
        // Only the last run's counts are kept for the report.
        drawn = printout.rowsDrawn();
        pages = printout.pageCount();
    }

    // The toolkit's preview, once: it lays out and records all pages before showing any.
    views::PrintTable copy = rows;
    const auto t = Clock::now();
    QPrinter printer(QPrinter::HighResolution);
    ui::ListPrintout printout(std::move(copy), "Club List", "2026-12-13 10:00:00");
    QPrintPreviewWidget widget(&printer);
    // The widget asks for its pages through paintRequested; printing the whole printout there is
    // why this widget's rowsDrawn is reported separately below.
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&](QPrinter *p) { printout.print(*p); });
    PaintSeen seen;
    widget.resize(760, 900);
    widget.show();
    waitForPaint(widget, seen);
    const double toolkit = msSince(t);

    // The median and the first run are printed apart, so a slower first run shows up beside the
    // typical time.
    std::printf("entries %d\npages %d\nruns %d\npreview_first_page_ms %.1f (first %.1f, rows drawn %lld)\n"
                "toolkit_preview_ms %.1f (rows drawn %lld)\n",
                kEntries, pages, runs, median(ours), ours.front(), drawn, toolkit, printout.rowsDrawn());
    return 0;
}
