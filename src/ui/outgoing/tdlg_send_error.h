// The "Sending Error" window of a failed e-mail: the error, "Do not show further errors", and the
// buttons "Show Recipients", OK and Abort. The questions after Abort are the mail-send module's.
#pragma once

#include "core/operator.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv::ui {

class TdlgSendError : public QDialog {
    Q_OBJECT
public:
    TdlgSendError(const QString &text, bool canShowRecipients, QWidget *parent = nullptr);

    // The button pressed (Escape and the close box: OK) and the state of the box.
    core::SendErrorAnswer answer() const;

    QLabel *lblError = nullptr;
    QCheckBox *chkHideErrors = nullptr;
    QPushButton *btnShowRecipients = nullptr, *btnOK = nullptr, *btnAbort = nullptr;

private:
    core::SendErrorButton pressed_ = core::SendErrorButton::Ok;
};

} // namespace orv::ui
