// The relay-server settings dialog over the core's OK rule.
#include "ui/options/tdlg_smtp_server_settings.h"

#include "options/connection_settings.h"
#include "ui/options/dialog_parts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orv::ui {

// Loads the controls from relayFormOf(settings). The settings and operator are held by reference,
// so both must outlive the dialog.
TdlgSMTPServerSettings::TdlgSMTPServerSettings(core::Settings &settings, core::Operator &op, QWidget *parent)
    : QDialog(parent), settings_(settings), op_(op) {
    setObjectName("TdlgSMTPServerSettings");
    setWindowTitle("SMTP Server Settings");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("The following settings are required for using the ORV SMTP Relay Server:", this));
    // Created without a parent, the form layout is adopted when addLayout puts it into the
    // dialog's layout below.
    auto *form = new QFormLayout;
    edtSMTPHost = formEdit(form, this, "edtSMTPHost", "DNS Server:");
    form->addRow(
        new QLabel("If you leave this blank ORV will attempt to determine the transient DNS address", this));
    // QSpinBox::setValue clamps into this range, so a stored time-out of 0 shows and is saved back
    // as 1, and 500 becomes 240.
    spnTimeOut = formSpin(form, this, "spnTimeOut", "DNS Time Out (sec):", 1, 240);
    spnConnections = formSpin(form, this, "spnConnections", "# of Simultaneous Connections:", 1, 1000);
    edtSMTPName = formEdit(form, this, "edtSMTPName", "Sender Name:");
    edtSMTPEmail = formEdit(form, this, "edtSMTPEmail", "Sender E-Mail Address: ");
    layout->addLayout(form);
    chkRemoveBadAddresses = checkBox(this, "chkRemoveBadAddresses", "Process bounces as they are detected");
    // The box stays hidden, but it is still loaded and read on OK, so the stored processBounces
    // value passes through unchanged.
    chkRemoveBadAddresses->hide();
    layout->addWidget(chkRemoveBadAddresses);
    layout->addWidget(helpLink(this, "LinkLabel1", "Obtaining your DNS Address", 8));
    btnOK = okCancelRow(this, layout);

    const options::RelayForm f = options::relayFormOf(settings);
    edtSMTPHost->setText(QString::fromStdString(f.dnsHost));
    spnTimeOut->setValue(f.timeOut);
    spnConnections->setValue(f.connections);
    edtSMTPName->setText(QString::fromStdString(f.name));
    edtSMTPEmail->setText(QString::fromStdString(f.email));
    chkRemoveBadAddresses->setChecked(f.processBounces);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

// Builds a fresh RelayForm from the controls rather than editing the loaded one, so every field
// goes to relaySettingsOk as currently shown.
void TdlgSMTPServerSettings::btnOKClick() {
    options::RelayForm f;
    f.dnsHost = edtSMTPHost->text().toStdString();
    f.timeOut = spnTimeOut->value();
    f.connections = spnConnections->value();
    f.name = edtSMTPName->text().toStdString();
    f.email = edtSMTPEmail->text().toStdString();
    f.processBounces = chkRemoveBadAddresses->isChecked();
    // When the check refuses, nothing is saved and the dialog stays open with the typed values, so
    // the user can correct them.
    if (!options::relaySettingsOk(f, settings_, op_))
        return;
    // SaveEntries runs only after relaySettingsOk has passed, so a refused form never reaches the
    // saved settings.
    settings_.SaveEntries(op_);
    accept();
}

// The dialog is a stack object run modally with exec(), so it is destroyed on return. Only the
// Accepted or rejected outcome reaches the caller.
bool GetSMTPServerSettings(core::Settings &settings, core::Operator &op, QWidget *parent) {
    TdlgSMTPServerSettings dialog(settings, op, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace orv::ui
