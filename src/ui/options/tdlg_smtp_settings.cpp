// The SMTP settings dialog: its controls, OK through the core's rules, and the test.
#include "ui/options/tdlg_smtp_settings.h"

#include "core/operator.h"
#include "core/settings.h"
#include "ui/options/dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::ui {

// Builds the form, then overwrites each control from smtpFormOf(settings), and finally wires the
// authentication box, Test and OK. As in the relay dialog, settings and op are held by reference.
TdlgSMTPSettings::TdlgSMTPSettings(core::Settings &settings, core::Operator &op, QWidget *parent)
    : QDialog(parent), settings_(settings), op_(op) {
    setObjectName("TdlgSMTPSettings");
    setWindowTitle("SMTP Settings");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The following details are required for SMTP sending:", this));
    auto *form = new QFormLayout;
    edtSMTPHost = formEdit(form, this, "edtSMTPHost", "SMTP Host");
    edtSMTPHost->setPlaceholderText("e.g. mail.myprovider.com");
    edtSMTPPort = formEdit(form, this, "edtSMTPPort", "Port (generally this is 25): ");
    edtSMTPPort->setText("25");
    edtSMTPName = formEdit(form, this, "edtSMTPName", "Sender Name:");
    edtSMTPEmail = formEdit(form, this, "edtSMTPEmail", "Sender E-Mail Address: ");
    cmbSMTPSecurity = new QComboBox(this);
    cmbSMTPSecurity->setObjectName("cmbSMTPSecurity");
    cmbSMTPSecurity->addItems(
        {"STARTTLS when the server offers it", "STARTTLS required", "TLS from the start"});
    cmbSMTPSecurity->setAccessibleName("Security");
    form->addRow("Security:", cmbSMTPSecurity);
    edtSMTPCAFile = formEdit(form, this, "edtSMTPCAFile", "Certificate file:");
    edtSMTPCAFile->setPlaceholderText("the system's certificates");
    layout->addLayout(form);
    chkSMTPAuthentication =
        checkBox(this, "chkSMTPAuthentication", "My SMTP Server requires authentication:");
    layout->addWidget(chkSMTPAuthentication);
    // The user name and password sit in their own widget, so authenticationClick can enable or
    // disable both, with their labels, in one call.
    loginBox_ = new QWidget(this);
    auto *login = new QFormLayout(loginBox_);
    edtSMTPID = formEdit(login, loginBox_, "edtSMTPID", "User name:");
    edtSMTPPassword = formEdit(login, loginBox_, "edtSMTPPassword", "Password:");
    edtSMTPPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(loginBox_);
    btnTest = new QPushButton("&Test", this);
    btnTest->setObjectName("btnTest");
    btnTest->setAccessibleName("Test the SMTP settings");
    layout->addWidget(btnTest);
    layout->addWidget(helpLink(this, "LinkLabel1", "Obtaining your SMTP Settings", 9));
    btnOK = okCancelRow(this, layout);

    const options::SmtpForm f = options::smtpFormOf(settings);
    edtSMTPHost->setText(QString::fromStdString(f.host));
    edtSMTPPort->setText(QString::fromStdString(f.port));
    edtSMTPName->setText(QString::fromStdString(f.name));
    edtSMTPEmail->setText(QString::fromStdString(f.email));
    cmbSMTPSecurity->setCurrentIndex(static_cast<int>(f.security));
    edtSMTPCAFile->setText(QString::fromStdString(f.caFile));
    chkSMTPAuthentication->setChecked(f.logon);
    edtSMTPID->setText(QString::fromStdString(f.user));
    edtSMTPPassword->setText(QString::fromStdString(f.password));
    // Called once before the toggled connection exists, so the login boxes start enabled or
    // disabled to match the loaded logon flag.
    authenticationClick();
    connect(chkSMTPAuthentication, &QCheckBox::toggled, this, [this] { authenticationClick(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

// Reads the controls as they stand, whether or not they are saved. Only the port and the
// certificate path are trimmed; host, name, e-mail, user and password keep any spaces typed. For
// example, " 587 " becomes "587".
options::SmtpForm TdlgSMTPSettings::form() const {
    options::SmtpForm f;
    f.host = edtSMTPHost->text().toStdString();
    f.port = edtSMTPPort->text().trimmed().toStdString();
    f.name = edtSMTPName->text().toStdString();
    f.email = edtSMTPEmail->text().toStdString();
    f.logon = chkSMTPAuthentication->isChecked();
    f.user = edtSMTPID->text().toStdString();
    f.password = edtSMTPPassword->text().toStdString();
    // The combo is always filled with three items, so currentIndex is 0, 1 or 2 here and lines up
    // with the order in the addItems call.
    f.security = static_cast<core::MailStoreSecurity>(cmbSMTPSecurity->currentIndex());
    f.caFile = edtSMTPCAFile->text().trimmed().toStdString();
    return f;
}

void TdlgSMTPSettings::authenticationClick() {
    loginBox_->setEnabled(chkSMTPAuthentication->isChecked());
}

// smtpSettingsOk returns two separate flags. stored=true with close=false saves the values but
// leaves the dialog open; close=true with stored=false closes without saving.
void TdlgSMTPSettings::btnOKClick() {
    const options::SmtpOkResult result = options::smtpSettingsOk(form(), settings_, op_);
    if (result.stored)
        settings_.SaveEntries(op_); // kept at once; the password goes to the secret store
    if (result.close)
        accept();
}

// Tests with form(), so unsaved edits are what gets tested and nothing is written to settings. The
// result is shown as an information box on success and a warning otherwise, then returned to the
// caller.
options::SmtpTestResult TdlgSMTPSettings::btnTestClick() {
    // The lambda is invoked at once so the WaitCursor lives only for the test call and ends before
    // the message box appears.
    const options::SmtpTestResult result = [this] {
        const WaitCursor wait;
        return options::testSmtpServer(options::smtpConfigOf(form()));
    }();
    op_.messageBox(result.ok ? core::BoxKind::Information : core::BoxKind::Warning, core::Buttons::Ok,
                   result.message);
    return result;
}

// Same pattern as GetSMTPServerSettings: a modal stack dialog whose only output is whether OK
// closed it.
bool GetSMTPSettings(core::Settings &settings, core::Operator &op, QWidget *parent) {
    TdlgSMTPSettings dialog(settings, op, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace orv::ui
