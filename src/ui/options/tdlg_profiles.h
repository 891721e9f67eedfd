// The login-profile dialog ("E-mail Software Login Profile"): the default profile or a named one with
// its password.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv::core {
class Settings;
}

namespace orv::ui {

class TdlgProfiles : public QDialog {
    Q_OBJECT
public:
    TdlgProfiles(core::Settings &settings, QWidget *parent = nullptr);
    void btnOKClick();

    QRadioButton *rdbDefaultProfile = nullptr, *chkUseProfiles = nullptr;
    QLineEdit *edtProfileName = nullptr, *edtProfilePassword = nullptr;
    QPushButton *btnOK = nullptr;

private:
    void choiceChanged();
    QWidget *profileBox_ = nullptr; // the two boxes with their labels
    core::Settings &settings_;
};

} // namespace orv::ui
