// The printed list's preview: its pages one under the other, drawn as they come into sight (a long
// list shows its first page at once, whatever its length), with page and zoom controls, the
// orientation and "Print...", which prints with progress and Cancel.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace orv::core {
class Operator;
class Progress;
} // namespace orv::core

namespace orv::ui {

class ListPrintout;

// The pages as the printer will print them, scaled by the zoom; only the pages in sight are drawn.
class PrintPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    PrintPageView(ListPrintout &printout, QPrinter &printer, QWidget *parent = nullptr);

    // Lays the printout out for the printer's page as it is now and shows its first page.
    void relayout();
    // The page (0-based) at the top of the view, and scrolling one to the top.
    int currentPage() const;
    void showPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom); // stops fitting the width
    void fitWidth();

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int pitch() const; // one page and the gap under it, in view pixels
    void updateScrollBars();

    ListPrintout &printout_;
    QPrinter &printer_;
    QRect paper_;      // the whole sheet, device pixels
    QPoint printArea_; // the printable area's corner on the sheet
    double zoom_ = 0.1;
    bool fitWidth_ = true;
    int lastPage_ = -1;
};

class ListPrintPreview : public QDialog {
    Q_OBJECT
public:
    ListPrintPreview(ListPrintout &printout, QPrinter &printer, core::Operator &op, core::Progress &progress,
                     QWidget *parent = nullptr);

    // "Print...": the print dialog, then every page of its range with progress; closes when printed,
    // says so when the printer or file cannot be opened.
    void btnPrintClick();
    bool printed() const { return printed_; }
    // The print dialog; tests answer it.
    std::function<bool(QPrinter &)> choosePrinter;

    PrintPageView *pageView = nullptr;
    QSpinBox *spnPage = nullptr;
    QLabel *lblPageCount = nullptr;
    QAction *actFirst = nullptr, *actPrevious = nullptr, *actNext = nullptr, *actLast = nullptr;
    QAction *actFitWidth = nullptr, *actZoomIn = nullptr, *actZoomOut = nullptr;
    QAction *actPortrait = nullptr, *actLandscape = nullptr;
    QPushButton *btnPrint = nullptr, *btnClose = nullptr;

private:
    void pagesChanged();
    void setOrientation(bool landscape);

    ListPrintout &printout_;
    QPrinter &printer_;
    core::Operator &op_;
    core::Progress &progress_;
    bool printed_ = false;
};

} // namespace orv::ui
