// The printed list: the chosen fields as a table laid out on pages, with the list's name and the
// date at the top of every page, the column headings repeated under them and the page number at
// the foot; shown in a print preview and printed (to a printer or a PDF file) from there.
#pragma once

#include "views/print_table.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace orv::ui {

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
    // Draws one page (0-based) of the last layout.
    void paintPage(QPainter &painter, int page) const;
    // Lays out for the printer's page and prints every page of its range.
    void print(QPrinter &printer);

private:
    int rowHeight() const;

    views::PrintTable table_;
    QString listName_, date_;
    QFont font_, bold_;
    QRect page_;
    int headerHeight_ = 0, footerHeight_ = 0;
    std::vector<int> columnWidths_;
    std::vector<int> pageStarts_; // the first table row of each page
};

// The print preview over a printout; false when the operator closed it without printing.
bool previewAndPrint(ListPrintout &printout, const QString &jobName, QWidget *parent);

} // namespace orv::ui
