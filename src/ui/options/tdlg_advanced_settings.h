// The advanced settings ("Advanced Settings"): the mail store and how it is read, contacts, sender
// address retrieval and the login profile; staggered sending and the other switches.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace orv::app {
class Application;
}

namespace orv::ui {

class MailStorePanel;

class TdlgAdvancedSettings : public QDialog {
    Q_OBJECT
public:
    TdlgAdvancedSettings(app::Application &app, QWidget *parent = nullptr);
    // OK: the mail-store choice checked, then the core's OK rules; the settings stored and saved.
    void btnOKClick();
    void btnProfilesClick();

    QTabWidget *pages = nullptr;
    MailStorePanel *pnlMailStore = nullptr;
    QComboBox *cmbRetrieveMethod = nullptr, *cmbContactRetrieveMethod = nullptr,
              *cmbGetSenderMethod = nullptr;
    QPushButton *btnProfiles = nullptr, *btnOK = nullptr;
    QGroupBox *grpOutlook = nullptr;
    QCheckBox *chkAlwaysShowSenderError = nullptr, *chkUseRedemption = nullptr;
    QCheckBox *chkStaggerSending = nullptr, *chkOnlyScanSubject = nullptr, *chkSpellChecking = nullptr,
              *chkAlwaysStartInInfo = nullptr, *chkAlwaysResolveAddresses = nullptr,
              *chkDBIsExclusive = nullptr, *chkCheck4InternetConnection = nullptr,
              *chkDontLogManualEntries = nullptr;
    QSpinBox *spnStaggerDelay = nullptr, *spnBounceDays = nullptr;

private:
    void enable();
    app::Application &app_;
};

} // namespace orv::ui
