// The sender-retrieval error dialog's controls.
#include "ui/incoming/tdlg_sender_method.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// Shows why a sender address could not be read and records which of three buttons ended the
// dialog. Each button stores its result in pressed_ and accepts; answer pairs that result with the
// state of the "always display" box.
TdlgSenderMethod::TdlgSenderMethod(const std::string &text, QWidget *parent) : QDialog(parent) {
    setObjectName("dlgSenderMethod");
    setWindowTitle("Error retrieving Sender Address");
    auto *layout = new QVBoxLayout(this);
    lblText = new QLabel(QString::fromStdString(text), this);
    lblText->setObjectName("lblText");
    lblText->setWordWrap(true);
    layout->addWidget(lblText);
    chkAlwaysShow = new QCheckBox("Always display error when cannot retrieve a sender address", this);
    chkAlwaysShow->setObjectName("chkAlwaysShow");
    // Ticked at first, so the error keeps showing unless the user unticks it.
    chkAlwaysShow->setChecked(true);
    layout->addWidget(chkAlwaysShow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each button captures its own result by value, stores it in pressed_ and then accepts the
    // dialog.
    auto button = [&](const char *name, const char *caption, core::SenderMethodButton result) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] {
            pressed_ = result;
            accept();
        });
        return b;
    };
    btnChange = button("btnChange", "Change Method", core::SenderMethodButton::ChangeMethod);
    btnNoChange = button("btnNoChange", "Do not Change", core::SenderMethodButton::DoNotChange);
    btnCancelProcessing =
        button("btnCancelProcessing", "Cancel Processing", core::SenderMethodButton::CancelProcessing);
    // Enter presses "Change Method".
    btnChange->setDefault(true);
    layout->addLayout(buttons);
    resize(480, 240);
}

core::SenderMethodAnswer TdlgSenderMethod::answer() const {
    // Esc rejects the dialog and leaves pressed_ at "Do not Change".
    return {result() == QDialog::Accepted ? pressed_ : core::SenderMethodButton::DoNotChange,
            chkAlwaysShow->isChecked()};
}

} // namespace orv::ui
