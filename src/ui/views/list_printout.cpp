// Laying the printed list out on pages and drawing them.
#include "ui/views/list_printout.h"

#include "core/progress.h"
#include "ui/views/list_print_preview.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <optional>
#include <string>

namespace orv::ui {

namespace {
// Widths are measured over the first rows only: a long list's later rows are cut with "..." when
// wider, which keeps the layout of a hundred thousand entries quick.
constexpr int kMeasuredRows = 2000;
// At 600 dpi layout turns these 9 points into 9 * 600 / 72 = 75 pixels, and at 96 dpi into 12, so
// text keeps its printed size on any device.
constexpr int kPointSize = 9;
} // namespace

// Nothing is laid out here: pageStarts_ stays empty, so pageCount is 0 until layout or layoutFor
// has run.
ListPrintout::ListPrintout(views::PrintTable table, QString listName, QString date)
    : table_(std::move(table)), listName_(std::move(listName)), date_(std::move(date)) {}

// A quarter more than the font's line height, by integer division: a 20-pixel line gives 25-pixel
// rows. It uses font_ as the last layout set it.
int ListPrintout::rowHeight() const {
    return QFontMetrics(font_).height() * 5 / 4;
}

// Every other member reads what this sets (fonts, column widths, header and footer heights, page
// starts), so it must run again whenever the page size or resolution changes, before pageRows or
// paintPage.
void ListPrintout::layout(const QRect &page, int dpi) {
    page_ = page;
    // The font is rebuilt from a default each time, so a second layout at another dpi starts from
    // the same point size rather than from the last pixel size.
    font_ = QFont();
    font_.setPointSize(kPointSize);
    // Fonts are sized for the device's resolution, so a preview and a printer lay out alike.
    font_.setPixelSize(std::max(1, kPointSize * dpi / 72));
    bold_ = font_;
    bold_.setBold(true);
    const QFontMetrics metrics(font_), boldMetrics(bold_);
    // Two average character widths are added to each column as spacing; the elision in paintPage
    // takes one of them back off the text.
    const int gap = metrics.averageCharWidth() * 2;

    const std::size_t columns = table_.headings.size();
    columnWidths_.assign(columns, 0);
    for (std::size_t c = 0; c < columns; ++c)
        columnWidths_[c] = boldMetrics.horizontalAdvance(QString::fromStdString(table_.headings[c]));
    // Headings are measured in bold and at most the first kMeasuredRows rows in the normal font,
    // so a column is as wide as its widest measured value.
    const std::size_t measured = std::min<std::size_t>(table_.rows.size(), kMeasuredRows);
    for (std::size_t r = 0; r < measured; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            columnWidths_[c] = std::max(columnWidths_[c],
                                        metrics.horizontalAdvance(QString::fromStdString(table_.rows[r][c])));
    int natural = 0;
    // Each width grows by the gap as it is summed. When the sum passes the page width, every width
    // is scaled by page width over sum in 64-bit arithmetic: widths 320 and 520 (sum 840) on a
    // 700-pixel page become 266 and 433.
    for (int &w : columnWidths_)
        natural += (w += gap);
    // Too wide for the page: every column gives up the same share of its width.
    if (natural > page.width() && natural > 0)
        for (int &w : columnWidths_)
            w = static_cast<int>(static_cast<long long>(w) * page.width() / natural);

    // Two bold lines match the title line and the space under its rule in paintPage, then one row
    // holds the headings and half a row follows their rule.
    headerHeight_ = boldMetrics.height() * 2 + rowHeight() + rowHeight() / 2;
    footerHeight_ = metrics.height() * 2;
    // With a 6000-pixel page, a 300-pixel header, a 150-pixel footer and 100-pixel rows, 55 rows
    // fit. The floor of 1 keeps the loop below moving even when the header leaves no room.
    const int rowsPerPage = std::max(1, (page.height() - headerHeight_ - footerHeight_) / rowHeight());
    pageStarts_.clear();
    // With 120 rows and 55 to a page the starts are 0, 55 and 110, giving three pages.
    for (int r = 0; r < static_cast<int>(table_.rows.size()); r += rowsPerPage)
        pageStarts_.push_back(r);
    if (pageStarts_.empty())
        pageStarts_.push_back(0); // an empty list still prints its headings
}

// A page out of range gives the empty range {0, 0}, so paintPage draws only its header and footer.
// The last page ends at the table's row count.
std::pair<int, int> ListPrintout::pageRows(int page) const {
    if (page < 0 || page >= pageCount())
        return {0, 0};
    const int next = page + 1 < pageCount() ? pageStarts_[page + 1] : static_cast<int>(table_.rows.size());
    return {pageStarts_[page], next};
}

// Draws from the top of page_ down, advancing y past the title, rule, headings, rule and rows in
// the order layout reserved space for them; the footer is placed from the bottom of page_ instead.
void ListPrintout::paintPage(QPainter &painter, int page) const {
    const QFontMetrics metrics(font_), boldMetrics(bold_);
    const int left = page_.left(), right = page_.right();
    int y = page_.top();

    // The list's name and the date, over a rule.
    painter.setFont(bold_);
    // One rectangle serves both texts: the name sits left in bold, the date right in the normal
    // font.
    const QRect title(left, y, page_.width(), boldMetrics.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, listName_);
    painter.setFont(font_);
    painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter, date_);
    y += boldMetrics.height() * 3 / 2;
    painter.drawLine(left, y, right, y);
    y += boldMetrics.height() / 2;

    // The column headings, over a rule.
    auto drawRow = [&](const std::vector<std::string> &values, const QFont &font) {
        painter.setFont(font);
        const QFontMetrics m(font);
        int x = left;
        // Values beyond the laid-out columns are skipped. Text is cut with "..." to the column
        // width less one average character, so rows past the measured ones that are wider still
        // fit.
        for (std::size_t c = 0; c < values.size() && c < columnWidths_.size(); ++c) {
            const int width = columnWidths_[c];
            const QString text = m.elidedText(QString::fromStdString(values[c]), Qt::ElideRight,
                                              std::max(0, width - m.averageCharWidth()));
            painter.drawText(QRect(x, y, width, rowHeight()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += width;
        }
        // The lambda takes y by reference, so each row it draws moves the next one down by a row
        // height.
        y += rowHeight();
    };
    drawRow(table_.headings, bold_);
    painter.drawLine(left, y, right, y);
    y += rowHeight() / 2;

    const auto [first, last] = pageRows(page);
    for (int r = first; r < last; ++r)
        drawRow(table_.rows[static_cast<std::size_t>(r)], font_);
    // The counter is mutable so this const drawing call can count the rows painted.
    rowsDrawn_ += last - first;

    painter.setFont(font_);
    // The footer's line sits on the bottom of the page area, inside the two lines footerHeight_
    // kept free of rows.
    const QRect foot(left, page_.bottom() - metrics.height(), page_.width(), metrics.height());
    painter.drawText(foot, Qt::AlignCenter, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()));
}

// The rectangle starts at 0,0 and has only the printable area's size, because the painter on a
// printer draws from that area's corner.
void ListPrintout::layoutFor(const QPrinter &printer) {
    // The painter's origin is the printable area's corner.
    layout(QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()),
           printer.resolution());
}

// The layout always follows the printer's current page and resolution, so a preview laid out for
// another page size does not affect the printed pages.
PrintResult ListPrintout::print(QPrinter &printer, core::Progress *progress) {
    layoutFor(printer);
    int from = 0, to = pageCount() - 1;
    // The dialog's 1-based pages become 0-based, and the end is held between the start and the
    // last page: pages 3 to 10 of a 5-page printout give from 2 and to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, std::max(from, printer.toPage() - 1));
    }
    QPainter painter;
    // A printer or PDF file that cannot be opened fails here, before any progress is shown.
    if (!painter.begin(&printer))
        return PrintResult::Failed;
    // The guard exists only when progress is given, and it is released on whichever return
    // follows.
    std::optional<core::ProgressGuard> guard;
    if (progress)
        guard.emplace(*progress);
    for (int page = from; page <= to; ++page) {
        if (progress) {
            // The count runs over the range, not the document: printing pages 3 to 5 steps 1 to 3
            // of 3, while the text names pages 3 to 5 of the whole total.
            progress->showprogress(true, page - from + 1, to - from + 1,
                                   "Printing page " + std::to_string(page + 1) + " of " +
                                       std::to_string(pageCount()),
                                   true, true);
            // Cancel is checked before each page is drawn, so a cancel leaves that page and the
            // following ones undrawn.
            if (progress->CancelledInWindow()) {
                printer.abort(); // the spooler drops the job
                painter.end();
                if (printer.outputFormat() == QPrinter::PdfFormat) // no half-written file is left
                    QFile::remove(printer.outputFileName());
                return PrintResult::Cancelled;
            }
        }
        // The painter's begin opened the first page, so newPage is needed only between pages.
        if (page > from)
            printer.newPage();
        paintPage(painter, page);
    }
    // Ending the painter finishes the job; its result decides between Printed and Failed.
    return painter.end() ? PrintResult::Printed : PrintResult::Failed;
}

// The high-resolution printer lives on this stack frame and the modal preview holds references to
// it and to the printout, so both stay valid for the whole of exec.
bool previewAndPrint(ListPrintout &printout, const QString &jobName, core::Operator &op,
                     core::Progress &progress, QWidget *parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    ListPrintPreview preview(printout, printer, op, progress, parent);
    preview.setWindowTitle("Print Preview - " + jobName);
    preview.exec();
    return preview.printed();
}

} // namespace orv::ui
