// The sending-error window's controls.
#include "ui/outgoing/tdlg_send_error.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// The constructor lays the window out from top to bottom: a bold heading, the error text, the
// hide-errors box, then one button row. canShowRecipients only hides "Show Recipients". The button
// is still created and connected, so answer() can name it only when it was shown and clicked.
TdlgSendError::TdlgSendError(const QString &text, bool canShowRecipients, QWidget *parent) : QDialog(parent) {
    setObjectName("dlgSendError");
    setWindowTitle("Sending Error");
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel("Send Error!", this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    lblError = new QLabel(text, this);
    lblError->setObjectName("lblError");
    lblError->setWordWrap(true);
    // The error text can be selected with the mouse or the keyboard, so the operator can copy it.
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblError->setAccessibleName("Error");
    layout->addWidget(lblError);
    chkHideErrors = new QCheckBox("Do not show further errors", this);
    chkHideErrors->setObjectName("chkHideErrors");
    layout->addWidget(chkHideErrors);
    auto *buttons = new QHBoxLayout;
    btnShowRecipients = new QPushButton("Show Recipients", this);
    btnShowRecipients->setObjectName("btnShowRecipients");
    btnShowRecipients->setToolTip(
        "Displays a list of all recipients of the current message and there send status");
    btnShowRecipients->setVisible(canShowRecipients);
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    // As the default button, OK is what Enter presses.
    btnOK->setDefault(true);
    btnAbort = new QPushButton("Abort", this);
    btnAbort->setObjectName("btnAbort");
    buttons->addWidget(btnShowRecipients);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbort);
    layout->addLayout(buttons);
    // All three buttons go through this one lambda, which records the button and then accepts.
    // Closing by Escape or the close box skips it, so pressed_ keeps its initial Ok.
    auto press = [this](core::SendErrorButton b) {
        pressed_ = b;
        accept();
    };
    connect(btnShowRecipients, &QPushButton::clicked, this,
            [press] { press(core::SendErrorButton::ShowRecipients); });
    connect(btnOK, &QPushButton::clicked, this, [press] { press(core::SendErrorButton::Ok); });
    connect(btnAbort, &QPushButton::clicked, this, [press] { press(core::SendErrorButton::Abort); });
}

// Reads the recorded button and the box's state at the moment of the call, so it is meant to be
// called after exec() returns.
core::SendErrorAnswer TdlgSendError::answer() const {
    return {pressed_, chkHideErrors->isChecked()};
}

} // namespace orv::ui
