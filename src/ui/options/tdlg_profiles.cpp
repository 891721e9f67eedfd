// The login-profile dialog over the core's OK rule.
#include "ui/options/tdlg_profiles.h"

#include "options/connection_settings.h"
#include "ui/options/dialog_parts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::ui {

// Fills the controls from profileFormOf, checks exactly one of the two radio buttons, and enables
// the name and password boxes only when the named profile is chosen.
TdlgProfiles::TdlgProfiles(core::Settings &settings, QWidget *parent) : QDialog(parent), settings_(settings) {
    setObjectName("TdlgProfiles");
    setWindowTitle("E-mail Software Login Profile");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("When logging into my e-mail software:", this));
    rdbDefaultProfile = new QRadioButton("Use the default profile", this);
    rdbDefaultProfile->setObjectName("rdbDefaultProfile");
    // Despite its prefix this is a radio button. Both radios share this dialog as parent, so Qt's
    // auto-exclusivity lets only one of them be checked at a time.
    chkUseProfiles = new QRadioButton("Always use the following profile:", this);
    chkUseProfiles->setObjectName("chkUseProfiles");
    layout->addWidget(rdbDefaultProfile);
    layout->addWidget(chkUseProfiles);
    profileBox_ = new QWidget(this);
    auto *form = new QFormLayout(profileBox_);
    edtProfileName = formEdit(form, profileBox_, "edtProfileName", "User name:");
    edtProfilePassword = formEdit(form, profileBox_, "edtProfilePassword", "Password:");
    edtProfilePassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(profileBox_);
    layout->addWidget(new QLabel("Note:  Profiles are only supported when retrieving messages from your mail "
                                 "software and sending messages via CDO or OLE.",
                                 this));
    btnOK = okCancelRow(this, layout);

    const options::ProfileForm f = options::profileFormOf(settings);
    edtProfileName->setText(QString::fromStdString(f.name));
    edtProfilePassword->setText(QString::fromStdString(f.password));
    (f.useProfile ? chkUseProfiles : rdbDefaultProfile)->setChecked(true);
    // Called once by hand because the toggled connection is made afterwards, and toggled fires
    // only on a change. Without this call the boxes would not match the loaded choice.
    choiceChanged();
    // Only this radio is connected. Because the pair is exclusive, checking the default-profile
    // radio also unchecks this one and so still triggers choiceChanged.
    connect(chkUseProfiles, &QRadioButton::toggled, this, [this] { choiceChanged(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TdlgProfiles::choiceChanged() {
    profileBox_->setEnabled(chkUseProfiles->isChecked());
}

// The name and password are passed even when the default profile is chosen, so typed values reach
// profileOk either way. The dialog then accepts, since this code has no refusal path.
void TdlgProfiles::btnOKClick() {
    options::profileOk({chkUseProfiles->isChecked(), edtProfileName->text().toStdString(),
                        edtProfilePassword->text().toStdString()},
                       settings_);
    accept();
}

} // namespace orv::ui
