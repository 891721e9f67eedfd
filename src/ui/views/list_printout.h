// The printed list: the chosen fields as a table laid out on pages, with the list's name and the
// date at the top of every page, the column headings repeated under them and the page number at
// the foot; shown in a print preview that draws only the pages in sight, and printed (to a printer
// or a PDF file) from there with progress.
#pragma once

#include "views/print_table.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace orv::core {
class Operator;
class Progress;
} // namespace orv::core

namespace orv::ui {

enum class PrintResult { Printed, Cancelled, Failed };
// Told when a print failed: the printer (or the PDF file) could not be opened.
inline const char *kPrintFailed =
    "The list could not be printed: the printer or the file could not be opened.";

class ListPrintout {
public:
    ListPrintout(views::PrintTable table, QString listName, QString date);

    // Lays the table out on pages of the given size (device pixels at the device's resolution).
    void layout(const QRect &page, int dpi);
    int pageCount() const { return static_cast<int>(pageStarts_.size()); }
    // The band at the top of every page: the list's name, the date and the column headings.
    int headerHeight() const { return headerHeight_; }
    // The table rows on a page (0-based): first and one past the last.
    std::pair<int, int> pageRows(int page) const;
    // The area the last layout filled (the printable area, origin at its corner).
    QRect pageRect() const { return page_; }
    // Lays out for the printer's printable area at its resolution, as printing does.
    void layoutFor(const QPrinter &printer);
    // Draws one page (0-based) of the last layout.
    void paintPage(QPainter &painter, int page) const;
    // Table rows drawn so far by paintPage (a preview draws only the pages shown).
    long long rowsDrawn() const { return rowsDrawn_; }
    // Lays out for the printer's page and prints every page of its range; with progress, a run of
    // several pages shows "Printing page N of M" with Cancel.
    PrintResult print(QPrinter &printer, core::Progress *progress = nullptr);

private:
    int rowHeight() const;

    views::PrintTable table_;
    QString listName_, date_;
    QFont font_, bold_;
    QRect page_;
    int headerHeight_ = 0, footerHeight_ = 0;
    std::vector<int> columnWidths_;
    std::vector<int> pageStarts_; // the first table row of each page
    mutable long long rowsDrawn_ = 0;
};

// The print preview over a printout (ListPrintPreview); false when the operator closed it without
// printing.
bool previewAndPrint(ListPrintout &printout, const QString &jobName, core::Operator &op,
                     core::Progress &progress, QWidget *parent);

} // namespace orv::ui
