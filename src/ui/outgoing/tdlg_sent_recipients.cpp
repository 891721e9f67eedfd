// The recipients viewer's grid and buttons.
#include "ui/outgoing/tdlg_sent_recipients.h"

#include "outgoing/recipients_viewer.h"
#include "ui/views/grid_files.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// The column order must match the header labels set in the constructor, because addRow places each
// item by these indices.
enum Column { ColEmail, ColName, ColSent, ColState, ColReply };
}

// The grid is filled from rows in their given order. The insert form and the Delete button stay
// enabled only when actions_ holds the matching callable, and actions_ is a copy kept for the
// window's lifetime.
TdlgSentRecipients::TdlgSentRecipients(core::Operator &op, const std::vector<core::RecipientRow> &rows,
                                       const core::RecipientListActions &actions, QWidget *parent)
    : QDialog(parent), op_(op), actions_(actions) {
    setObjectName("dlgSentRecipients");
    setWindowTitle("Messages Recipients");
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel("List of recipients of the current message:", this);
    layout->addWidget(heading);
    grdRecipients = new QTableWidget(0, 5, this);
    grdRecipients->setObjectName("grdRecipients");
    grdRecipients->setHorizontalHeaderLabels(
        {"E-mail", "Full Name", "Message Sent", "State", "Server Reply"});
    // Cells are read-only and selection covers one whole row, so currentRow names exactly one
    // recipient for Delete.
    grdRecipients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRecipients->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecipients->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecipients->horizontalHeader()->setStretchLastSection(true);
    heading->setBuddy(grdRecipients);
    grdRecipients->setAccessibleName("List of recipients of the current message");
    for (const auto &r : rows)
        addRow(r);
    layout->addWidget(grdRecipients);

    // Inserting a recipient: its address and name, added as not yet sent.
    auto *insertRow = new QHBoxLayout;
    auto *form = new QFormLayout;
    edtNewEmail = new QLineEdit(this);
    edtNewEmail->setObjectName("edtNewEmail");
    edtNewEmail->setAccessibleName("E-mail");
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName("edtNewName");
    edtNewName->setAccessibleName("Full Name");
    form->addRow("E-mail:", edtNewEmail);
    form->addRow("Full Name:", edtNewName);
    insertRow->addLayout(form);
    btnInsert = new QPushButton("Insert", this);
    btnInsert->setObjectName("btnInsert");
    btnInsert->setToolTip("Adds the address to the recipients who have not yet been sent the message");
    insertRow->addWidget(btnInsert, 0, Qt::AlignBottom);
    layout->addLayout(insertRow);

    auto *buttons = new QHBoxLayout;
    btnDelete = new QPushButton("Delete", this);
    btnDelete->setObjectName("btnDelete");
    btnSaveUnsent = new QPushButton("Save Unsent List to File...", this);
    btnSaveUnsent->setObjectName("btnSaveUnsent");
    btnSaveUnsent->setToolTip("Saves a list of all the recipients who have not yet been sent their message");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnSaveUnsent);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // A read-only list (no changes offered) keeps its rows.
    btnDelete->setEnabled(static_cast<bool>(actions_.remove));
    btnInsert->setEnabled(static_cast<bool>(actions_.insert));
    // The two edits follow the Insert button, so an address can't be typed when it could never be
    // inserted.
    edtNewEmail->setEnabled(btnInsert->isEnabled());
    edtNewName->setEnabled(btnInsert->isEnabled());
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    connect(btnSaveUnsent, &QPushButton::clicked, this, [this] { btnSaveUnsentClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Each call appends at the bottom, so rows keep the order in which they were added.
void TdlgSentRecipients::addRow(const core::RecipientRow &r) {
    const int at = grdRecipients->rowCount();
    grdRecipients->insertRow(at);
    grdRecipients->setItem(at, ColEmail, new QTableWidgetItem(QString::fromStdString(r.email)));
    grdRecipients->setItem(at, ColName, new QTableWidgetItem(QString::fromStdString(r.name)));
    auto *sent = new QTableWidgetItem;
    // Without ItemIsUserCheckable the box shows whether the message was sent, but a click cannot
    // change it.
    sent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sent->setCheckState(r.sent ? Qt::Checked : Qt::Unchecked);
    grdRecipients->setItem(at, ColSent, sent);
    grdRecipients->setItem(at, ColState,
                           new QTableWidgetItem(QString::fromStdString(outgoing::stateName(r.state))));
    grdRecipients->setItem(at, ColReply, new QTableWidgetItem(QString::fromStdString(r.reply)));
}

// The row's e-mail text is what is passed to the core's remove action.
void TdlgSentRecipients::btnDeleteClick() {
    const int row = grdRecipients->currentRow();
    // No selection (currentRow is -1) or no remove action gives only a beep.
    if (row < 0 || !actions_.remove) {
        op_.beep();
        return;
    }
    const std::string email = grdRecipients->item(row, ColEmail)->text().toStdString();
    if (!op_.confirm("Are you sure you want to delete the recipient " + email + " from this list?"))
        return;
    // The grid row goes only when the core reports the removal, so a refused delete leaves the
    // list as it was.
    if (actions_.remove(email))
        grdRecipients->removeRow(row);
}

// Both fields are trimmed, so an address made only of spaces counts as empty.
void TdlgSentRecipients::btnInsertClick() {
    const std::string email = edtNewEmail->text().trimmed().toStdString();
    const std::string name = edtNewName->text().trimmed().toStdString();
    if (email.empty()) {
        op_.inform("Please enter the e-mail address that you want to add.");
        return;
    }
    // Checking for a target first avoids calling an empty std::function, which would throw. When
    // the core refuses, the typed text stays so it can be corrected.
    if (!actions_.insert || !actions_.insert(email, name))
        return;
    // A new recipient is shown as not sent, with no state change and no server reply.
    addRow({email, name, false, core::RecipientState::NotSent, ""});
    // The new last row is selected so it is easy to see.
    grdRecipients->setCurrentCell(grdRecipients->rowCount() - 1, ColEmail);
    edtNewEmail->clear();
    edtNewName->clear();
}

// A set chooseFile replaces the save dialog. Otherwise the dialog asks in save mode and adds
// ".txt" when no suffix is typed.
void TdlgSentRecipients::btnSaveUnsentClick() {
    QString file = chooseFile ? chooseFile() : [this] {
        QFileDialog dialog(this, "Save Unsent List to File", QString(), "Text File (*.txt)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("txt");
        // value(0) gives an empty string when nothing was selected, which the next check treats as
        // cancel.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }();
    // An empty name (cancel) or a refused overwrite stops here before anything is saved or
    // recorded.
    if (file.isEmpty() || !CheckOverwriteFile(op_, file))
        return;
    if (actions_.saveUnsent) {
        // The window is disabled for the length of the core's save so none of its controls can be
        // used meanwhile.
        setEnabled(false);
        actions_.saveUnsent(file.toStdString());
        setEnabled(true);
        return;
    }
    // Without a way to save from here the core writes the file once the window has closed.
    fileToSave_ = file.toStdString();
    accept();
}

} // namespace orv::ui
