// The SMTP settings dialog: host, port, sender, login and security of the SMTP server, with "Test",
// which connects, starts TLS and logs in without sending, and reports each step.
#pragma once

#include "options/connection_settings.h"
#include "options/smtp_test.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core

namespace orv::ui {

class TdlgSMTPSettings : public QDialog {
    Q_OBJECT
public:
    TdlgSMTPSettings(core::Settings &settings, core::Operator &op, QWidget *parent = nullptr);

    options::SmtpForm form() const;
    // OK: the checks with their messages; the values stored and saved, and the dialog closed when
    // they pass.
    void btnOKClick();
    // "Test" with the values as typed; the steps are shown.
    options::SmtpTestResult btnTestClick();

    QLineEdit *edtSMTPHost = nullptr, *edtSMTPPort = nullptr, *edtSMTPName = nullptr, *edtSMTPEmail = nullptr;
    QCheckBox *chkSMTPAuthentication = nullptr;
    QLineEdit *edtSMTPID = nullptr, *edtSMTPPassword = nullptr, *edtSMTPCAFile = nullptr;
    QComboBox *cmbSMTPSecurity = nullptr; // STARTTLS when offered, STARTTLS required, TLS
    QPushButton *btnTest = nullptr, *btnOK = nullptr;

private:
    void authenticationClick();
    QWidget *loginBox_ = nullptr; // the user name and password with their labels
    core::Settings &settings_;
    core::Operator &op_;
};

// GetSMTPSettings: shows the dialog modally; true when it was closed with OK.
bool GetSMTPSettings(core::Settings &settings, core::Operator &op, QWidget *parent);

} // namespace orv::ui
