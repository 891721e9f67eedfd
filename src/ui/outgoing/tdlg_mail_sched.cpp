// The schedule list's grid and buttons over the core's schedule items and their operations.
#include "ui/outgoing/tdlg_mail_sched.h"

#include "app/application.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/schedule_list.h"
#include "ui/core/help.h"
#include "ui/outgoing/tdlg_sched_send.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Help topic number handed to helpButton for this dialog's Help button.
constexpr int kHelpTopic = 15;
// Ten header captions, in the same order as the ten cells that fill writes for each row; a new
// column needs a cell at the same position in fill.
const QStringList kColumns = {"Schedule Name",     "Creation Date",     "Status",
                              "Next Sending",      "Send Frequency",    "Recip. per Sending",
                              "Total # of Recip.", "# Already Sent To", "Sending Method",
                              "Send File"};

// Builds a push button owned by the parent, named so it can be found by object name, with the hint
// as its tooltip.
QPushButton *button(const char *name, const char *text, const char *hint, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}
} // namespace

TdlgMailSched::TdlgMailSched(app::Application &app, QWidget *parent) : QDialog(parent), app_(app) {
    setObjectName("dlgMailSched");
    setWindowTitle("Message Sending Schedule");
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    grdSchedule = new QTreeWidget(this);
    grdSchedule->setObjectName("grdSchedule");
    grdSchedule->setAccessibleName("Message Sending Schedule");
    grdSchedule->setColumnCount(kColumns.size());
    grdSchedule->setHeaderLabels(kColumns);
    // No expand arrows and no collapsing, so each row's subject line stays open under it once fill
    // expands all rows.
    grdSchedule->setRootIsDecorated(false);
    grdSchedule->setItemsExpandable(false);
    grdSchedule->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSchedule->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    left->addWidget(grdSchedule);
    chkHideCompleted = new QCheckBox("Hide Completed items", this);
    chkHideCompleted->setObjectName("chkHideCompleted");
    chkHideCompleted->setToolTip("Hides any items which have been completed");
    // Checked from the start, so the first fill already leaves completed items out; toggling it
    // rebuilds the grid through refresh.
    chkHideCompleted->setChecked(true);
    left->addWidget(chkHideCompleted);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    btnSendNow =
        button("btnSendNow", "Send Now", "Sends the next batch of messages of the selected item", this);
    btnSendAllNow = button("btnSendAllNow", "Send to All Now",
                           "Sends the message to all remaining recipients of this item", this);
    btnHold =
        button("btnHold", "Put on Hold",
               "Disables the item.  You can recommence it later by using one of the above functions", this);
    btnResume =
        button("btnResume", "Resume", "Puts a held or cancelled item back in the queue at its time", this);
    btnRecipients =
        button("btnRecipients", "Show Recipients",
               "Displays a list of all recipients of this message and those who have yet to be sent "
               "the message",
               this);
    btnEdit = button("btnEdit", "Edit Item...", "Edits the current item", this);
    btnDelete = button("btnDelete", "Delete Item", "Removes the current item", this);
    btnClose = button("btnClose", "Close", "Closes the list", this);
    // Every action button except Close goes above the stretch; Close and Help sit at the bottom of
    // the column.
    for (QPushButton *b : {btnSendNow, btnSendAllNow, btnHold, btnResume, btnRecipients, btnEdit, btnDelete})
        right->addWidget(b);
    right->addStretch();
    right->addWidget(btnClose);
    right->addWidget(helpButton(this, kHelpTopic));
    layout->addLayout(right);

    // Button states follow the current row; selecting a subject line counts too, since it carries
    // the same index as its row.
    connect(grdSchedule, &QTreeWidget::itemSelectionChanged, this, &TdlgMailSched::enableButtons);
    connect(chkHideCompleted, &QCheckBox::toggled, this, &TdlgMailSched::refresh);
    connect(btnSendNow, &QPushButton::clicked, this, [this] { btnSendNowClick(false); });
    connect(btnSendAllNow, &QPushButton::clicked, this, [this] { btnSendNowClick(true); });
    connect(btnHold, &QPushButton::clicked, this, &TdlgMailSched::btnHoldClick);
    connect(btnResume, &QPushButton::clicked, this, &TdlgMailSched::btnResumeClick);
    connect(btnRecipients, &QPushButton::clicked, this, &TdlgMailSched::btnRecipientsClick);
    connect(btnEdit, &QPushButton::clicked, this, &TdlgMailSched::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TdlgMailSched::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The first fill goes through scheduleListItems with the operator interface, while later
    // refreshes filter items() through shownInScheduleList themselves.
    fill(outgoing::scheduleListItems(app_.schedules(), app_.op, chkHideCompleted->isChecked()));
    resize(900, 400);
}

void TdlgMailSched::fill(const std::vector<outgoing::ScheduleItem> &items) {
    // Read before clear(), which drops every row; the index is used afterwards to reselect the
    // same item.
    const std::int64_t selected = selectedIndex();
    grdSchedule->clear();
    for (const auto &i : items) {
        const outgoing::ScheduleRow r = outgoing::scheduleRow(i);
        auto *row = new QTreeWidgetItem(grdSchedule);
        const std::string cells[] = {r.name,       r.created, r.status, r.nextSending, r.frequency,
                                     r.perSending, r.total,   r.sent,   r.method,      r.sendFile};
        for (int c = 0; c < static_cast<int>(std::size(cells)); ++c)
            row->setText(c, QString::fromStdString(cells[c]));
        // Columns 5 to 7 are the three recipient counts (per sending, total, already sent),
        // right-aligned as numbers.
        for (int c = 5; c <= 7; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // The item's index in UserRole is what selectedIndex and select read back; a row is found
        // by it, never by its position.
        row->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(r.index));
        // The subject as the row's preview line under it.
        auto *preview = new QTreeWidgetItem(row, {QString::fromStdString(r.subject)});
        preview->setFirstColumnSpanned(true);
        preview->setForeground(0, palette().color(QPalette::PlaceholderText));
        // The preview child carries its parent's index, so a click on the subject line still acts
        // on that item.
        preview->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(r.index));
    }
    grdSchedule->expandAll();
    // Falls back to the first row when the earlier item is no longer shown or nothing was
    // selected; with an empty grid nothing is current. Example: index 7 was selected and is now
    // hidden, so select(7) is false and the top row becomes current.
    if (!select(selected) && grdSchedule->topLevelItemCount() > 0)
        grdSchedule->setCurrentItem(grdSchedule->topLevelItem(0));
    // Called directly so the buttons match the rebuilt grid whether or not clear() and
    // setCurrentItem raised a selection change.
    enableButtons();
}

void TdlgMailSched::refresh() {
    std::vector<outgoing::ScheduleItem> shown;
    for (auto &i : app_.schedules().items())
        if (outgoing::shownInScheduleList(i, chkHideCompleted->isChecked()))
            shown.push_back(std::move(i));
    fill(shown);
}

std::int64_t TdlgMailSched::selectedIndex() const {
    const QTreeWidgetItem *item = grdSchedule->currentItem();
    // A current item that is not selected counts as none; 0 is the "no item" value that
    // enableButtons and the click handlers pass on.
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

bool TdlgMailSched::select(std::int64_t index) {
    // Only top-level rows are searched, so a match lands on the item's main row, not on its
    // subject line.
    for (int r = 0; r < grdSchedule->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = grdSchedule->topLevelItem(r);
        // Index 0 never matches, so select(0) after an empty selection returns false and fill
        // picks the first row.
        if (index != 0 && item->data(0, Qt::UserRole).toLongLong() == index) {
            grdSchedule->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TdlgMailSched::enableButtons() {
    const std::int64_t index = selectedIndex();
    std::optional<outgoing::ScheduleItem> item;
    if (index != 0)
        item = app_.schedules().item(index);
    for (QPushButton *b : {btnSendNow, btnSendAllNow, btnRecipients, btnEdit, btnDelete})
        b->setEnabled(item.has_value());
    // Hold is offered for any item not already held or completed, Resume only for held or
    // cancelled ones. Example: a Cancelled item enables both, a Completed one neither.
    btnHold->setEnabled(item && item->status != outgoing::OnHold && item->status != outgoing::Completed);
    btnResume->setEnabled(item && (item->status == outgoing::OnHold || item->status == outgoing::Cancelled));
}

// all is false for "Send Now" and true for "Send to All Now"; when sendNow returns false the list
// stays open.
void TdlgMailSched::btnSendNowClick(bool all) {
    // The list closes; the schedule timer then runs the batch.
    if (app_.schedules().sendNow(selectedIndex(), all))
        accept();
}

void TdlgMailSched::btnHoldClick() {
    app_.schedules().hold(selectedIndex());
    // Rebuilt from the store so the changed status and button states show; the selection is kept
    // by index.
    refresh();
}

void TdlgMailSched::btnResumeClick() {
    app_.schedules().resume(selectedIndex());
    refresh();
}

void TdlgMailSched::btnRecipientsClick() {
    const std::int64_t index = selectedIndex();
    auto item = app_.schedules().item(index);
    // With no item or no send table file there is no list to show, so the operator only hears a
    // beep.
    if (!item || item->sendTableFile.empty()) {
        app_.op.beep();
        return;
    }
    outgoing::ShowRecipients(app_.op, app_.schedules().recipients(index));
}

void TdlgMailSched::btnEditClick() {
    // Opens the schedule dialog in edit mode for this index; the grid is rebuilt afterwards
    // whether the edit was saved or cancelled.
    TdlgSchedSend dialog(app_, selectedIndex(), this);
    dialog.exec();
    refresh();
}

void TdlgMailSched::btnDeleteClick() {
    // The grid is rebuilt afterwards either way; when the row is gone, fill selects the first one.
    outgoing::deleteScheduleItem(app_.schedules(), app_.op, selectedIndex());
    refresh();
}

void mkMailSchedClick(app::Application &app, QWidget *parent,
                      const std::function<void(const std::function<void()> &)> &bracketed) {
    // Nothing happens without an open database; the list is only built and shown inside the
    // bracket callback.
    if (!app.db.DatabaseOpen)
        return;
    bracketed([&] {
        TdlgMailSched dialog(app, parent);
        dialog.exec();
    });
}

} // namespace orv::ui
