// "Error retrieving Sender Address": why a message's sender could not be read and the proposal to change
// the method, with "Change Method", "Do not Change" (also Esc), "Cancel Processing" and the box that keeps
// the dialog coming.
#pragma once

#include "core/operator.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orv::ui {

class TdlgSenderMethod : public QDialog {
    Q_OBJECT
public:
    explicit TdlgSenderMethod(const std::string &text, QWidget *parent = nullptr);

    // The button pressed (Esc and closing: "Do not Change") and the box's state.
    core::SenderMethodAnswer answer() const;

    QLabel *lblText = nullptr;
    QPushButton *btnChange = nullptr, *btnNoChange = nullptr, *btnCancelProcessing = nullptr;
    QCheckBox *chkAlwaysShow = nullptr;

private:
    core::SenderMethodButton pressed_ = core::SenderMethodButton::DoNotChange;
};

} // namespace orv::ui
