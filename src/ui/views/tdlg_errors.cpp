// The logs and errors viewer over the core's error list, removal lists, mail log and process log.
#include "ui/views/tdlg_errors.h"

#include "ui/core/file_dialogs.h"
#include "ui/outgoing/tdlg_message_preview.h"
#include "ui/outgoing/tdlg_send_mail.h"
#include "views/import.h"
#include "views/mail_log.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
QPushButton *button(QWidget *parent, const char *name, const char *caption, const char *hint) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

// Extended selection lets Shift and Ctrl pick several lines, which selectedRows and the Clear
// button then act on.
QListWidget *multiList(QWidget *parent, const char *name) {
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}
} // namespace

// The four tabs are added in the order of the Page enum, because every handler compares the tab
// index directly with those values.
Tdlgerrors::Tdlgerrors(app::Application &app, QWidget *parent)
    : QDialog(parent), errors(*app.entries), removals(app.db.folder(), app.op),
      processLog(app.db.folder(), app.settings, app.op), app_(app) {
    setObjectName("dlgerrors");
    setWindowTitle("Errors");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(720, 440);
    auto *layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setTabPosition(QTabWidget::West);
    layout->addWidget(pages, 1);

    lbxerrors = multiList(this, "lbxerrors");
    pages->addTab(lbxerrors, "Errors");
    auto *removalPage = new QWidget(this);
    auto *removalLayout = new QVBoxLayout(removalPage);
    cmbRemovals = new QComboBox(removalPage);
    cmbRemovals->setObjectName("cmbRemovals");
    // showPage later selects a list by passing views::RemovedByUnsubscribe as an index, so the
    // order of the items added here ties each index to its constant.
    for (int c : {views::RemovedByUnsubscribe, views::RemovedForBounces})
        cmbRemovals->addItem(views::removalChoiceText(c));
    // No list is chosen yet, so nothing loads until the Removals page is first shown.
    cmbRemovals->setCurrentIndex(-1);
    lbxRemovals = multiList(removalPage, "lbxRemovals");
    removalLayout->addWidget(cmbRemovals);
    removalLayout->addWidget(lbxRemovals, 1);
    pages->addTab(removalPage, "Removals");
    // Five columns, matching the header labels and the five texts loadSendLog fills per row.
    grdSendLog = new QTableWidget(0, 5, this);
    grdSendLog->setObjectName("grdSendLog");
    grdSendLog->setHorizontalHeaderLabels({"Date", "Subject", "Recipients", "Recipient Count", "Comments"});
    grdSendLog->verticalHeader()->hide();
    grdSendLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, since View, Resend, Clear and Save all act on the current record only.
    grdSendLog->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSendLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSendLog->horizontalHeader()->setStretchLastSection(true);
    pages->addTab(grdSendLog, "Send Log");
    memlogFile = new QPlainTextEdit(this);
    memlogFile->setObjectName("memlogFile");
    memlogFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    pages->addTab(memlogFile, "Process Log");

    auto *buttons = new QVBoxLayout;
    btnView = button(this, "btnView", "View Message", "Display the message");
    btnSelectAll = button(this, "btnSelectAll", "Select All", "Select all entries");
    btnReprocess = button(this, "btnReprocess", "Reprocess Entry..", "Reprocess the current entries");
    btnSave = button(this, "btnSave", "Save to File...", "Saves the contents of the current log to file");
    btnClear = button(this, "btnClear", "Clear Entry", "Clear the selected entries");
    // Starts disabled. The selection handlers and showLines enable it once something is selected.
    btnClear->setEnabled(false);
    btnClearAll = button(this, "btnClearAll", "Clear All Entries", "Clears all entries");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    for (QPushButton *b : {btnView, btnSelectAll, btnReprocess, btnSave, btnClear, btnClearAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnView, &QPushButton::clicked, this, &Tdlgerrors::btnViewClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &Tdlgerrors::btnSelectAllClick);
    connect(btnReprocess, &QPushButton::clicked, this, &Tdlgerrors::btnReprocessClick);
    connect(btnSave, &QPushButton::clicked, this, &Tdlgerrors::btnSaveClick);
    connect(btnClear, &QPushButton::clicked, this, &Tdlgerrors::btnClearClick);
    connect(btnClearAll, &QPushButton::clicked, this, &Tdlgerrors::btnClearAllClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(pages, &QTabWidget::currentChanged, this, &Tdlgerrors::pageChanged);
    // Both lists share one selection handler and the Delete-key filter, so each keeps Clear in
    // step with its own selection.
    for (QListWidget *list : {lbxerrors, lbxRemovals}) {
        connect(list, &QListWidget::itemSelectionChanged, this,
                [this, list] { btnClear->setEnabled(!list->selectedItems().isEmpty()); });
        list->installEventFilter(this);
    }
    connect(grdSendLog, &QTableWidget::itemSelectionChanged, this,
            [this] { btnClear->setEnabled(!grdSendLog->selectedItems().isEmpty()); });
    connect(lbxerrors, &QListWidget::itemDoubleClicked, this, [this] { btnReprocessClick(); });
    // A negative index means no choice. Otherwise the chosen removal list is loaded and shown with
    // nothing selected.
    connect(cmbRemovals, &QComboBox::currentIndexChanged, this, [this](int choice) {
        if (choice < 0)
            return;
        removals.cmbRemovalsChange(choice);
        showLines(lbxRemovals, removals.lines, -1);
    });
    // Only user edits reach here, because showPage and btnClearAllClick block the box's signals
    // while they change its text.
    connect(memlogFile, &QPlainTextEdit::textChanged, this, [this] { processLog.changed = true; });
    // Adding the first tab made it current before currentChanged was connected, so the Errors page
    // is opened here by hand.
    pageChanged(0);
}

Tdlgerrors::~Tdlgerrors() = default;

// The page being left is written back before the new one is read. shown_ starts at -1, so nothing
// is hidden on the first call. View shows only on Send Log, Select All only on the two lists, and
// Reprocess and Clear are hidden on Process Log.
void Tdlgerrors::pageChanged(int page) {
    if (shown_ >= 0 && shown_ != page)
        hidePage(shown_);
    btnView->setVisible(page == SendLog);
    btnSelectAll->setVisible(page != SendLog && page != ProcessLog);
    btnReprocess->setVisible(page != ProcessLog);
    btnClear->setVisible(page != ProcessLog);
    btnReprocess->setEnabled(true);
    btnReprocess->setText(page == Errors     ? "Reprocess..."
                          : page == Removals ? "Reprocess Removal"
                                             : "Resend Message");
    showPage(page);
}

// Each page is read again whenever it is shown: the error list reopens and the send log reloads
// from the database.
void Tdlgerrors::showPage(int page) {
    shown_ = page;
    switch (page) {
    case Errors:
        errors.open();
        showLines(lbxerrors, errors.lines, -1);
        break;
    case Removals:
        if (!removalsLoaded_) {
            removalsLoaded_ = true;
            // The first visit selects the unsubscribe list, and the index-change handler loads and
            // shows it. Later visits redisplay the held lines, but only once a list has been
            // chosen.
            cmbRemovals->setCurrentIndex(views::RemovedByUnsubscribe);
        } else if (removals.choice) {
            showLines(lbxRemovals, removals.lines, -1);
        }
        break;
    case SendLog:
        loadSendLog();
        break;
    case ProcessLog: {
        processLog.show();
        // Blocking signals keeps loading from counting as an edit, and changed is then reset to
        // false.
        const QSignalBlocker block(memlogFile);
        memlogFile->setPlainText(QString::fromStdString(processLog.text));
        processLog.changed = false;
        break;
    }
    }
}

void Tdlgerrors::hidePage(int page) {
    switch (page) {
    case Errors:
        errors.close();
        break;
    case Removals:
        removals.hide();
        break;
    case ProcessLog:
        // The box's edited text is copied back before processLog.hide runs, so it sees the user's
        // changes.
        processLog.text = memlogFile->toPlainText().toStdString();
        processLog.hide();
        break;
    default:
        break;
    }
}

// OK, Close and Escape all end here, so every way of closing writes back the shown page.
void Tdlgerrors::done(int result) {
    // Closing leaves the page on show as a change of page would.
    if (shown_ >= 0)
        hidePage(shown_);
    // Setting -1 stops a second done call from hiding the same page again.
    shown_ = -1;
    QDialog::done(result);
}

// The filter is installed only on the two lists, so the cast holds. Delete with a selection acts
// as Clear and is consumed; without a selection the key passes on.
bool Tdlgerrors::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        !static_cast<QListWidget *>(watched)->selectedItems().isEmpty()) {
        btnClearClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tdlgerrors::showLines(QListWidget *list, const std::vector<std::string> &lines, int select) {
    // Signals are blocked while the list is rebuilt so the selection handler does not run per
    // item. Clear's state is set at the end instead.
    const QSignalBlocker block(list);
    list->clear();
    for (const auto &line : lines)
        list->addItem(QString::fromStdString(line));
    // -1, or a row past the end, selects nothing. For example, select 3 on a two-line list leaves
    // it unselected.
    if (select >= 0 && select < list->count()) {
        list->setCurrentRow(select);
        list->item(select)->setSelected(true);
    }
    btnClear->setEnabled(!list->selectedItems().isEmpty());
}

std::vector<int> Tdlgerrors::selectedRows(QListWidget *list) const {
    std::vector<int> rows;
    for (QListWidgetItem *item : list->selectedItems())
        rows.push_back(list->row(item));
    // selectedItems does not give rows in order, so they are sorted. btnClearClick relies on
    // ascending order to erase from the back.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Tdlgerrors::loadSendLog() {
    const auto records = outgoing::listMailLog(app_.db, outgoing::MailLogOrder::ByDate);
    grdSendLog->setRowCount(static_cast<int>(records.size()));
    for (int r = 0; r < static_cast<int>(records.size()); ++r) {
        const auto &m = records[r];
        const QString texts[] = {QString::fromStdString(m.date), QString::fromStdString(m.subject),
                                 QString::fromStdString(m.recipients), QString::number(m.recipientCount),
                                 QString::fromStdString(m.comments)};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Every cell carries the record's index, so whichever cell is current identifies the
            // entry. currentMailLogEntry reads column 0.
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(m.index));
            grdSendLog->setItem(r, c, item);
        }
    }
    // The newest order puts records by date, and the first row starts selected so View and Resend
    // have a target.
    if (!records.empty())
        grdSendLog->selectRow(0);
    btnClear->setEnabled(!grdSendLog->selectedItems().isEmpty());
}

std::optional<std::int64_t> Tdlgerrors::currentMailLogEntry() const {
    const int row = grdSendLog->currentRow();
    // Gives no entry when nothing is current or the table is empty.
    if (row < 0 || !grdSendLog->item(row, 0))
        return std::nullopt;
    return grdSendLog->item(row, 0)->data(Qt::UserRole).toLongLong();
}

void Tdlgerrors::btnReprocessClick() {
    switch (pages->currentIndex()) {
    case Errors: {
        // Gets the current row, -1 when none, and returns the row to select once the list is
        // rebuilt.
        const int at = errors.ReprocessErroneousEntry(lbxerrors->currentRow());
        showLines(lbxerrors, errors.lines, at);
        break;
    }
    case Removals: {
        // A fresh Importer over the open list's entries, which saves through the application
        // whenever the import asks it to.
        views::Importer importer(*app_.entries, app_.progress);
        importer.SaveDatabase = [this] { app_.saveDatabase(); };
        removals.reprocess(importer);
        break;
    }
    case SendLog:
        resendCurrent();
        break;
    default:
        break;
    }
}

void Tdlgerrors::btnSelectAllClick() {
    if (pages->currentIndex() == Errors)
        lbxerrors->selectAll();
    else if (pages->currentIndex() == Removals)
        lbxRemovals->selectAll();
}

void Tdlgerrors::btnClearClick() {
    switch (pages->currentIndex()) {
    case Errors:
        showLines(lbxerrors, errors.lines, errors.clearEntries(selectedRows(lbxerrors)));
        break;
    case Removals: {
        const std::vector<int> rows = selectedRows(lbxRemovals);
        if (rows.empty())
            return;
        // Erasing from the largest row down keeps the smaller indexes valid. Rows 1 and 3 of 5
        // lines: 3 goes first, then 1.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            removals.lines.erase(removals.lines.begin() + *it);
        // The selection moves to where the last removed line was, capped at the new end. 5 lines
        // with rows 1 and 3 removed leave 3 lines, and row min(3, 2) = 2 is selected.
        const int last = static_cast<int>(removals.lines.size()) - 1;
        showLines(lbxRemovals, removals.lines, std::min(rows.back(), last));
        break;
    }
    case SendLog:
        // The table reloads only when the delete reports success.
        if (auto entry = currentMailLogEntry())
            if (views::deleteMailLogEntry(app_.db, app_.op, *entry))
                loadSendLog();
        break;
    default:
        break;
    }
}

void Tdlgerrors::btnClearAllClick() {
    switch (pages->currentIndex()) {
    case Errors:
        if (errors.clearAll())
            showLines(lbxerrors, errors.lines, -1);
        break;
    case Removals:
        // Any answer other than No clears the removal list.
        if (app_.op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                               "Are you sure you want to clear all entries in the current log?") !=
            core::Answer::No) {
            removals.lines.clear();
            showLines(lbxRemovals, removals.lines, -1);
        }
        break;
    case SendLog:
        if (views::clearMailLog(app_.db, app_.op))
            loadSendLog();
        break;
    case ProcessLog:
        if (processLog.clearAll()) {
            // Blocking signals stops this programmatic clear from setting the process log's
            // changed flag.
            const QSignalBlocker block(memlogFile);
            memlogFile->clear();
        }
        break;
    }
}

void Tdlgerrors::btnSaveClick() {
    // A set chooseFile replaces the dialog. An empty name means cancel.
    const QString name = chooseFile ? chooseFile()
                                    : QFileDialog::getSaveFileName(this, "Save to File", fileDialogFolder(),
                                                                   "Text File (*.txt)");
    if (name.isEmpty())
        return;
    QString file = name;
    // A missing suffix gets ".txt", so "log" becomes "log.txt" while "log.csv" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".txt";
    std::string text;
    // Every line, the last included, ends with "\n".
    auto join = [](const std::vector<std::string> &lines) {
        std::string out;
        for (const auto &l : lines)
            out += l + "\n";
        return out;
    };
    switch (pages->currentIndex()) {
    case Errors:
        text = join(errors.lines);
        break;
    case Removals:
        text = join(removals.lines);
        break;
    case SendLog:
        // Saves the current record's body. With no current record or an unreadable one, the text
        // stays empty and an empty file is written.
        if (auto entry = currentMailLogEntry())
            if (auto record = outgoing::readMailLog(app_.db, *entry))
                text = record->body;
        break;
    case ProcessLog:
        // Saves the box as shown, including edits not yet written back.
        text = memlogFile->toPlainText().toStdString();
        break;
    }
    views::saveTextToFile(app_.op, file.toStdString(), text);
}

void Tdlgerrors::btnViewClick() {
    const auto entry = currentMailLogEntry();
    const auto record = entry ? outgoing::readMailLog(app_.db, *entry) : std::nullopt;
    if (!record) {
        // Beeps when there is no current record or it cannot be read.
        app_.op.beep();
        return;
    }
    const auto preview = views::viewMessage(*record, app_.op);
    // viewMessage can return nothing, and then no preview opens. Accepting the preview resends the
    // same record.
    if (!preview)
        return;
    TdlgMessagePreview dialog(*preview, this);
    if (dialog.exec() == QDialog::Accepted)
        resendCurrent();
}

void Tdlgerrors::resendCurrent() {
    const auto entry = currentMailLogEntry();
    if (!entry) {
        app_.op.beep();
        return;
    }
    // searchHits may be null. It is passed on for a resend to "Contacts from Current Search".
    ResendLogMessage(app_, *entry, this, searchHits);
    loadSendLog(); // the new sending's record
}

} // namespace orv::ui
