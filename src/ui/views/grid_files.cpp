// The worksheet through libxlsxwriter and the web page as an HTML table (values escaped, so a value
// holding markup shows as text).
#include "ui/views/grid_files.h"

#include "ui/core/file_dialogs.h"
#include "ui/views/record_model.h"

#include "core/progress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTextStream>
#include <xlsxwriter.h>

namespace orv::ui {

namespace {
// The columns as shown: logical indexes in visual order, hidden ones left out.
std::vector<int> shownColumns(const QTableView &grid) {
    std::vector<int> columns;
    const QHeaderView *header = grid.horizontalHeader();
    // Walking the visual positions and mapping each to its logical index keeps the order the user
    // dragged the columns into: logical column 2 dragged to the front gives {2, 0, 1}.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

// The caption is the model's horizontal header data for the logical column, in the default display
// role.
QString caption(const QTableView &grid, int column) {
    return grid.model()->headerData(column, Qt::Horizontal).toString();
}
} // namespace

// Row 0 holds the bold captions, and model row r lands on sheet row r + 1. The workbook is closed
// even when the callback says stop, and the row being reported at that moment is still written, so
// a stopped export leaves a shorter file and returns false.
bool writeGridWorksheet(const QTableView &grid, const QString &fileName, const RowWritten &written) {
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *workbook = workbook_new(name.constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const QAbstractItemModel *model = grid.model();
    const std::vector<int> columns = shownColumns(grid);
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        // Widths in characters, from the shown pixels.
        worksheet_set_column(sheet, col, col, std::max(4, grid.columnWidth(columns[c]) / 7), nullptr);
        worksheet_write_string(sheet, 0, col, caption(grid, columns[c]).toUtf8().constData(), bold);
    }
    bool complete = true;
    for (int row = 0; row < model->rowCount() && complete; ++row) {
        // The callback sees 1-based row numbers. With no callback, every row counts as written.
        complete = !written || written(row + 1, model->rowCount());
        for (size_t c = 0; c < columns.size(); ++c) {
            const QVariant value = model->data(model->index(row, columns[c]));
            const auto r = static_cast<lxw_row_t>(row + 1);
            const auto col = static_cast<lxw_col_t>(c);
            const auto type = value.typeId();
            // Int, LongLong and Double become numeric cells and Bool becomes a boolean cell; every
            // other type, including an empty value, is written as its string form.
            if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)
                worksheet_write_number(sheet, r, col, value.toDouble(), nullptr);
            else if (type == QMetaType::Bool)
                worksheet_write_boolean(sheet, r, col, value.toBool(), nullptr);
            else
                worksheet_write_string(sheet, r, col, value.toString().toUtf8().constData(), nullptr);
        }
    }
    // Both must hold: a failed close makes the export fail even when every row was written.
    return workbook_close(workbook) == LXW_NO_ERROR && complete;
}

bool writeGridWebPage(const QTableView &grid, const QString &fileName, const RowWritten &written) {
    QFile file(fileName);
    // Text mode writes "\n" as the platform's line ending, and Truncate drops the old contents of
    // a file being overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    const QAbstractItemModel *model = grid.model();
    const std::vector<int> columns = shownColumns(grid);
    out << "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Orvantis</title></head>\n<body>\n"
        << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
    for (int c : columns)
        out << "<th width=\"" << grid.columnWidth(c) << "\">" << caption(grid, c).toHtmlEscaped() << "</th>";
    out << "</tr>\n";
    for (int row = 0; row < model->rowCount(); ++row) {
        // A stop returns here before the closing tags are written, so the file keeps the rows
        // written so far.
        if (written && !written(row + 1, model->rowCount()))
            return false;
        out << "<tr>";
        for (int c : columns)
            out << "<td>" << model->data(model->index(row, c)).toString().toHtmlEscaped() << "</td>";
        out << "</tr>\n";
    }
    out << "</table>\n</body>\n</html>\n";
    // Flushed first so that a write error shows in the file's error state and in the stream status
    // before they are checked.
    out.flush();
    return file.error() == QFile::NoError && out.status() == QTextStream::Ok;
}

bool CheckOverwriteFile(core::Operator &op, const QString &fileName) {
    // A file that does not exist needs no question; otherwise the Operator's answer decides.
    if (!QFile::exists(fileName))
        return true;
    return op.confirm("Are you sure you want to overwrite the file, " + fileName.toStdString() + "?");
}

bool SaveGridToFile(bool worksheet, const QTableView &grid, core::Operator &op, QString fileName,
                    QString *written) {
    if (fileName.isEmpty()) {
        fileName =
            worksheet
                ? QFileDialog::getSaveFileName(grid.window(), "Save", inFileDialogFolder("MailList.xlsx"),
                                               "Microsoft Excel Worksheet (*.xlsx)")
                : QFileDialog::getSaveFileName(grid.window(), "Save", inFileDialogFolder("MailList.html"),
                                               "HTML File (*.htm *.html)");
        if (fileName.isEmpty())
            return false;
        // The folder is remembered only when the dialog supplied the name; a name passed in by the
        // caller leaves the remembered folder as it is.
        rememberFileFolder(fileName);
    }
    if (!CheckOverwriteFile(op, fileName))
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The closed dialogs leave the window before the writing starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Every row, also those whose place in a new order is still being read.
    if (auto *records = qobject_cast<RecordModel *>(grid.model()))
        records->completeRows();
    // Progress with Cancel, served about a thousand times over the rows; the window repaints meanwhile.
    core::Progress progress(op);
    bool cancelled = false;
    // Each caller-facing update goes through this lambda. With 250000 rows the step is 250, so
    // rows 1, 250, 500 and so on up to 250000 report; with 800 rows the step is 1 and every row
    // reports. Cancel is checked only on reporting rows, and the rows in between repeat the last
    // answer.
    const RowWritten rowWritten = [&](int row, int rows) {
        const int step = rows > 1000 ? rows / 1000 : 1;
        if (row == 1 || row % step == 0 || row == rows) {
            progress.showprogress(true, row, rows, "Exporting Entries", true, true);
            cancelled = progress.CancelledInWindow();
        }
        return !cancelled;
    };
    bool saved = false;
    {
        // The guard's scope ends before the cursor is restored and before any warning is shown.
        core::ProgressGuard guard(progress);
        saved = worksheet ? writeGridWorksheet(grid, fileName, rowWritten)
                          : writeGridWebPage(grid, fileName, rowWritten);
    }
    QGuiApplication::restoreOverrideCursor();
    // A cancelled export gives no warning. In that case and after a successful save, written
    // receives the file name.
    if (!saved && !cancelled)
        op.warn("An error was encountered saving your file.");
    else if (written)
        *written = fileName;
    return saved;
}

} // namespace orv::ui
