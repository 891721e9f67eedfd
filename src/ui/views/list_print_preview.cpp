// The print preview's page view (drawing only the pages in sight) and its window.
#include "ui/views/list_print_preview.h"

#include "core/operator.h"
#include "ui/views/list_printout.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace orv::ui {

namespace {
constexpr int kGap = 12; // view pixels around and between the pages
// The zoom is view pixels per printer pixel, kept between 2% and 100%; each zoom step multiplies
// or divides it by 1.25.
constexpr double kMinZoom = 0.02, kMaxZoom = 1.0, kZoomStep = 1.25;
} // namespace

PrintPageView::PrintPageView(ListPrintout &printout, QPrinter &printer, QWidget *parent)
    : QAbstractScrollArea(parent), printout_(printout), printer_(printer) {
    setObjectName("pageView");
    setAccessibleName("Pages");
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
    // The printout is laid out at once so that the page count and paper size are known before the
    // first paint.
    relayout();
}

void PrintPageView::relayout() {
    // The printout is laid out for the printer's current settings, and the paper rectangle and the
    // printable area's offset are taken in printer pixels at its resolution. Then lastPage_ = -1
    // makes showPage(0) announce page 0 even though the scroll bar may not move.
    printout_.layoutFor(printer_);
    const int dpi = printer_.resolution();
    paper_ = printer_.pageLayout().fullRectPixels(dpi);
    printArea_ = printer_.pageLayout().paintRectPixels(dpi).topLeft();
    lastPage_ = -1;
    if (fitWidth_)
        fitWidth();
    else
        updateScrollBars();
    showPage(0);
}

int PrintPageView::pitch() const {
    // One page slot in view pixels: the scaled paper height (at least 1) plus the gap. Paper 3300
    // pixels tall at zoom 0.25 gives 825 + 12 = 837.
    return std::max(1, static_cast<int>(std::lround(paper_.height() * zoom_))) + kGap;
}

int PrintPageView::currentPage() const {
    // The page whose slot holds the scroll position: a value of 2000 with pitch 837 gives page 2.
    // The clamp makes an empty printout report page 0.
    return std::clamp(verticalScrollBar()->value() / pitch(), 0, std::max(0, printout_.pageCount() - 1));
}

void PrintPageView::showPage(int page) {
    page = std::clamp(page, 0, std::max(0, printout_.pageCount() - 1));
    verticalScrollBar()->setValue(page * pitch());
    viewport()->update();
    if (page != lastPage_) { // the scroll bar may not have moved (already there, or at its end)
        // The page is read back from the scroll bar, so the signal names the page actually at the
        // top.
        lastPage_ = currentPage();
        emit currentPageChanged(lastPage_);
    }
}

void PrintPageView::setZoom(double zoom) {
    // The page at the top is taken before the new zoom changes the pitch, then shown again at the
    // new scale. An explicit zoom ends fit-width mode.
    const int page = currentPage();
    fitWidth_ = false;
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateScrollBars();
    showPage(page);
}

void PrintPageView::fitWidth() {
    const int page = currentPage();
    fitWidth_ = true;
    if (paper_.width() > 0)
        zoom_ = std::clamp(double(std::max(1, viewport()->width() - 2 * kGap)) / paper_.width(), kMinZoom,
                           kMaxZoom);
    updateScrollBars();
    // The scroll bar is moved directly. Its move reaches scrollContentsBy, which reports a change
    // of page.
    verticalScrollBar()->setValue(page * pitch());
    viewport()->update();
}

void PrintPageView::updateScrollBars() {
    // A long long is used because the pitch times a large page count can pass the range of int;
    // the vertical range is clamped to INT_MAX below.
    const long long height = static_cast<long long>(pitch()) * printout_.pageCount() + kGap;
    const int width = static_cast<int>(std::lround(paper_.width() * zoom_)) + 2 * kGap;
    // Every page can reach the top of the view, the last one too (with room under it), so the page
    // shown at the top is always the page asked for.
    const long long lastTop = static_cast<long long>(pitch()) * std::max(0, printout_.pageCount() - 1);
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(
                                         std::max(height - viewport()->height(), lastTop), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The horizontal range is 0 when the scaled paper and its gaps fit in the viewport.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PrintPageView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // In fit-width mode a resize recomputes the zoom; otherwise only the ranges and page steps
    // follow the new viewport.
    if (fitWidth_)
        fitWidth();
    else
        updateScrollBars();
}

// The offsets are ignored because paintEvent places every page from the scroll bar values. This
// method only repaints and reports a change of page.
void PrintPageView::scrollContentsBy(int, int) {
    viewport()->update();
    const int page = currentPage();
    if (page != lastPage_) {
        lastPage_ = page;
        emit currentPageChanged(page);
    }
}

void PrintPageView::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    const int width = static_cast<int>(std::lround(paper_.width() * zoom_));
    const int height = pitch() - kGap;
    const int top = verticalScrollBar()->value();
    // A page narrower than the viewport is centred; a wider one starts at the gap and moves with
    // the horizontal scroll.
    const int left = std::max(kGap, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
    // Only the pages that cross the part being painted are drawn.
    const int first = std::max(0, (top + event->rect().top() - kGap) / pitch());
    for (int page = first; page < printout_.pageCount(); ++page) {
        // The page's top in viewport coordinates. With pitch 837 and a scroll of 2000, page 2
        // starts at 12 + 1674 - 2000 = -314, partly above the view.
        const int y = kGap + page * pitch() - top;
        if (y > event->rect().bottom())
            break;
        const QRect sheet(left, y, width, height);
        painter.fillRect(sheet, Qt::white);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(sheet.adjusted(0, 0, -1, -1));
        // The printout paints in printer pixels relative to the printable area, so the painter
        // scales by the zoom and then shifts by the area's offset. Saving and restoring keeps each
        // page's clip and transform from reaching the next page.
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        painter.scale(zoom_, zoom_);
        painter.translate(printArea_);
        painter.setPen(Qt::black);
        printout_.paintPage(painter, page);
        painter.restore();
    }
}

ListPrintPreview::ListPrintPreview(ListPrintout &printout, QPrinter &printer, core::Operator &op,
                                   core::Progress &progress, QWidget *parent)
    : QDialog(parent), printout_(printout), printer_(printer), op_(op), progress_(progress) {
    setObjectName("dlgPrintPreview");
    setWindowTitle("Print Preview");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName("tlbPreview");
    // Each toolbar action gets a theme icon, an object name and a shortcut, and its tooltip
    // repeats its text.
    auto action = [&](const char *name, const char *theme, const QString &text, const QKeySequence &key) {
        QAction *a = bar->addAction(QIcon::fromTheme(theme), text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setToolTip(text);
        return a;
    };
    actFirst = action("actFirst", "go-first", "First Page", Qt::CTRL | Qt::Key_Home);
    actPrevious = action("actPrevious", "go-previous", "Previous Page", Qt::Key_PageUp);
    spnPage = new QSpinBox(this);
    spnPage->setObjectName("spnPage");
    spnPage->setAccessibleName("Page");
    bar->addWidget(spnPage);
    lblPageCount = new QLabel(this);
    lblPageCount->setObjectName("lblPageCount");
    bar->addWidget(lblPageCount);
    actNext = action("actNext", "go-next", "Next Page", Qt::Key_PageDown);
    actLast = action("actLast", "go-last", "Last Page", Qt::CTRL | Qt::Key_End);
    bar->addSeparator();
    actFitWidth = action("actFitWidth", "zoom-fit-width", "Fit Width", Qt::CTRL | Qt::Key_0);
    actZoomIn = action("actZoomIn", "zoom-in", "Zoom In", QKeySequence::ZoomIn);
    actZoomOut = action("actZoomOut", "zoom-out", "Zoom Out", QKeySequence::ZoomOut);
    bar->addSeparator();
    actPortrait = action("actPortrait", "", "Portrait", {});
    actLandscape = action("actLandscape", "", "Landscape", {});
    auto *orientation = new QActionGroup(this);
    for (QAction *a : {actPortrait, actLandscape}) {
        a->setCheckable(true);
        orientation->addAction(a);
    }
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? actLandscape : actPortrait)
        ->setChecked(true);
    layout->addWidget(bar);

    pageView = new PrintPageView(printout, printer, this);
    layout->addWidget(pageView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = new QPushButton("&Print...", this);
    btnPrint->setObjectName("btnPrint");
    btnPrint->setDefault(true);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(actFirst, &QAction::triggered, this, [this] { pageView->showPage(0); });
    connect(actPrevious, &QAction::triggered, this,
            [this] { pageView->showPage(pageView->currentPage() - 1); });
    connect(actNext, &QAction::triggered, this, [this] { pageView->showPage(pageView->currentPage() + 1); });
    connect(actLast, &QAction::triggered, this, [this] { pageView->showPage(printout_.pageCount() - 1); });
    connect(actFitWidth, &QAction::triggered, pageView, &PrintPageView::fitWidth);
    connect(actZoomIn, &QAction::triggered, this,
            [this] { pageView->setZoom(pageView->zoom() * kZoomStep); });
    connect(actZoomOut, &QAction::triggered, this,
            [this] { pageView->setZoom(pageView->zoom() / kZoomStep); });
    connect(actPortrait, &QAction::triggered, this, [this] { setOrientation(false); });
    connect(actLandscape, &QAction::triggered, this, [this] { setOrientation(true); });
    // The spin box counts pages from 1 and the view from 0. Only a different page is scrolled to,
    // so entering the page already shown keeps the current scroll within it.
    connect(spnPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != pageView->currentPage())
            pageView->showPage(page - 1);
    });
    connect(pageView, &PrintPageView::currentPageChanged, this, [this](int page) {
        // Blocked so that setting the spin box does not feed valueChanged back into showPage.
        const QSignalBlocker quiet(spnPage);
        spnPage->setValue(page + 1);
        actFirst->setEnabled(page > 0);
        actPrevious->setEnabled(page > 0);
        // Next and Last are disabled on the last page, and also when there are no pages, since 1 <
        // 0 is false.
        actNext->setEnabled(page + 1 < printout_.pageCount());
        actLast->setEnabled(page + 1 < printout_.pageCount());
    });
    connect(btnPrint, &QPushButton::clicked, this, &ListPrintPreview::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    pagesChanged();
    resize(880, 900);
}

void ListPrintPreview::pagesChanged() {
    // The top of the range is at least 1, so an empty printout still has a valid range.
    spnPage->setRange(1, std::max(1, printout_.pageCount()));
    lblPageCount->setText(QString(" of %1 ").arg(printout_.pageCount()));
    pageView->showPage(0);
}

void ListPrintPreview::setOrientation(bool landscape) {
    printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A new orientation changes the page layout, so the printout is laid out again and the page
    // count may change.
    pageView->relayout();
    pagesChanged();
}

void ListPrintPreview::btnPrintClick() {
    // A choosePrinter callback, when set, takes the place of the modal print dialog.
    const bool chosen =
        choosePrinter ? choosePrinter(printer_) : QPrintDialog(&printer_, this).exec() == Accepted;
    if (!chosen)
        return;
    // The result decides what follows: Printed closes the preview as accepted, Failed shows a
    // warning, and any other result returns to the preview without a message.
    const PrintResult result = printout_.print(printer_, &progress_);
    printed_ = result == PrintResult::Printed;
    if (printed_) {
        accept();
        return;
    }
    if (result == PrintResult::Failed)
        op_.messageBox(core::BoxKind::Warning, core::Buttons::Ok, kPrintFailed);
    // Not printed: back to the preview, laid out again for the page the print dialog may have changed.
    pageView->relayout();
    pagesChanged();
}

} // namespace orv::ui
