// The relay-server settings dialog: DNS server and time-out, simultaneous connections, the sender.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core

namespace orv::ui {

class TdlgSMTPServerSettings : public QDialog {
    Q_OBJECT
public:
    TdlgSMTPServerSettings(core::Settings &settings, core::Operator &op, QWidget *parent = nullptr);
    // OK: an empty sender address refuses; otherwise the values are stored, saved and the dialog closes.
    void btnOKClick();

    QLineEdit *edtSMTPHost = nullptr, *edtSMTPName = nullptr, *edtSMTPEmail = nullptr;
    QSpinBox *spnTimeOut = nullptr, *spnConnections = nullptr;
    QCheckBox *chkRemoveBadAddresses = nullptr; // hidden
    QPushButton *btnOK = nullptr;

private:
    core::Settings &settings_;
    core::Operator &op_;
};

// GetSMTPServerSettings: shows the dialog modally; true when it was closed with OK.
bool GetSMTPServerSettings(core::Settings &settings, core::Operator &op, QWidget *parent);

} // namespace orv::ui
