// Message boxes, input dialogs and progress on Qt for the core's operator port.
#include "ui/core/qt_operator.h"

#include "ui/core/tdlg_progress.h"
#include "ui/incoming/tdlg_sender_method.h"
#include "ui/listdb/tdlg_open_db.h"
#include "ui/listdb/tdlg_update_email.h"
#include "ui/outgoing/tdlg_send_error.h"
#include "ui/outgoing/tdlg_send_method.h"
#include "ui/outgoing/tdlg_sent_recipients.h"
#include "ui/outgoing/tdlg_stagger.h"
#include "ui/views/tdlg_reprocess.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace orv::ui {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {

QMessageBox::Icon iconOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Confirmation:
        return QMessageBox::Question;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::OkCancelIgnore:
        return QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// A box closed without a button (Escape, the window's close box) answers as its most cautious button.
Answer closedAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace

const char *boxCaption(BoxKind kind) {
    switch (kind) {
    case BoxKind::Information:
        return "Information";
    case BoxKind::Warning:
        return "Warning";
    case BoxKind::Confirmation:
        return "Confirm";
    case BoxKind::Error:
        return "Error";
    case BoxKind::Plain:
        break;
    }
    return "Orvantis";
}

QtOperator::~QtOperator() {
    delete progress_;
}

QWidget *QtOperator::dialogParent() const {
    // Centred on the window when it shows; before it does (the start-up questions) on the screen,
    // not at the corner where the hidden window would be.
    return parent_ && parent_->window()->isVisible() ? parent_->window() : nullptr;
}

void QtOperator::prepareModal() {
    if (beforeModal)
        beforeModal();
}

Answer QtOperator::messageBox(BoxKind kind, Buttons buttons, const std::string &text) {
    prepareModal();
    QMessageBox box(iconOf(kind), boxCaption(kind), QString::fromStdString(text), buttonsOf(buttons),
                    dialogParent());
    box.setObjectName("MessageBox");
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    default:
        return closedAnswer(buttons);
    }
}

std::optional<std::string> QtOperator::inputBox(const std::string &caption, const std::string &prompt,
                                                const std::string &initial) {
    prepareModal();
    QInputDialog dialog(dialogParent());
    dialog.setObjectName("InputBox");
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString::fromStdString(initial));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> QtOperator::chooseGroup(const std::string &heading, const std::string &initial,
                                                   const std::vector<std::string> &groups, bool allowBlank) {
    (void)allowBlank; // the core's checks refuse a blank group where it is not allowed
    prepareModal();
    QStringList items;
    for (const auto &g : groups)
        items << QString::fromStdString(g);
    QInputDialog dialog(dialogParent());
    dialog.setObjectName("ChooseGroup");
    dialog.setWindowTitle("Choose Group");
    dialog.setLabelText(QString::fromStdString(heading));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(true);
    dialog.setTextValue(QString::fromStdString(initial));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<core::ChangeAddressInput> QtOperator::changeAddressDialog(const std::string &oldAddress,
                                                                        const std::string &newAddress,
                                                                        bool showIgnoreRules) {
    prepareModal();
    TdlgUpdateEmail dialog(QString::fromStdString(oldAddress), QString::fromStdString(newAddress),
                           showIgnoreRules, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.input();
}

std::optional<core::ReprocessInput> QtOperator::reprocessDialog(const core::ReprocessInput &preset,
                                                                const std::vector<std::string> &groups) {
    prepareModal();
    Tdlgreprocess dialog(preset, groups, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.input();
}

core::SenderMethodAnswer QtOperator::senderMethodDialog(const std::string &text) {
    prepareModal();
    TdlgSenderMethod dialog(text, parent_);
    dialog.exec();
    return dialog.answer();
}

std::optional<std::string> QtOperator::chooseDatabaseFolder() {
    prepareModal();
    TdlgOpenDB dialog(*this, dialogParent());
    // At the folder typed last (asked again after "create it?" was cancelled, the typing is kept),
    // else at the open database's folder, which opening made the current directory.
    dialog.selectFolder(lastDatabaseFolder_.isEmpty() ? QDir::currentPath() : lastDatabaseFolder_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    lastDatabaseFolder_ = dialog.folder();
    return dialog.folder().toStdString();
}

void QtOperator::progressOpened(bool cancellable) {
    delete progress_;
    // Work started from a modal window (the send dialog, the import) blocks every window but that one's
    // own: the progress window belongs to it, or its Cancel could not be pressed.
    QWidget *modal = QApplication::activeModalWidget();
    progress_ = new TdlgProgress(cancellable, modal ? modal : parent_.data());
    // A window of its own stays usable when the one that started the work is disabled meanwhile (the
    // send dialog while it sends).
    progress_->setEnabled(true);
    progress_->show();
    paint_ = std::make_unique<Throttle>(kPaintMs, [this] {
        if (!progress_)
            return;
        progress_->setUpdatesEnabled(true);
        progress_->paintNow();
    });
}

void QtOperator::progressUpdated(const std::string &message, std::optional<int> percent) {
    if (!progress_)
        return;
    // Painting every step of a fast loop (a sending, an import) would cost more than its work: the
    // window takes each value at once but is painted at most every kPaintMs, the last values always.
    progress_->setUpdatesEnabled(false);
    progress_->setProgress(QString::fromStdString(message), percent);
    paint_->request();
}

void QtOperator::progressClosed() {
    delete progress_;
}

bool QtOperator::pumpEvents() {
    QApplication::processEvents();
    if (!progress_ || !progress_->takeCancelPress())
        return false;
    QApplication::beep();
    return true;
}

void QtOperator::statusGauge(bool visible, int percent) {
    if (gaugeSink)
        gaugeSink(visible, percent);
}

void QtOperator::beep() {
    QApplication::beep();
}

core::SendErrorAnswer QtOperator::sendErrorDialog(const std::string &text, bool canShowRecipients) {
    prepareModal();
    TdlgSendError dialog(QString::fromStdString(text), canShowRecipients, parent_);
    dialog.exec();
    return dialog.answer();
}

core::StaggerAnswer QtOperator::staggerDialog(int seconds) {
    prepareModal();
    TdlgStagger dialog(seconds, parent_);
    dialog.exec();
    return dialog.answer();
}

std::optional<int> QtOperator::chooseSendingMethod(int current, const std::vector<bool> &enabled) {
    prepareModal();
    TdlgSendMethod dialog(current, enabled, parent_);
    dialog.smtpSettings = smtpSettings;
    dialog.relaySettings = relaySettings;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

std::optional<std::string> QtOperator::recipientsViewer(const std::vector<core::RecipientRow> &rows) {
    return recipientListViewer(rows, {});
}

std::optional<std::string> QtOperator::recipientListViewer(const std::vector<core::RecipientRow> &rows,
                                                           const core::RecipientListActions &actions) {
    prepareModal();
    TdlgSentRecipients dialog(*this, rows, actions, parent_);
    dialog.exec();
    return dialog.fileToSave();
}

void QtOperator::whileWaiting() {
    QApplication::processEvents();
}

} // namespace orv::ui
