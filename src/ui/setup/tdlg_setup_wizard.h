// The set-up wizard: which mail software is used (with the mail store it reads), the folder that
// holds the list messages, and the sender and SMTP server of outgoing mail, in three pages.
#pragma once

#include "app/application.h"
#include "core/operator.h"
#include "core/settings.h"
#include "setup/found_accounts.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace orv::ui {

class MailStorePanel;

class TdlgSetupWizard : public QDialog {
    Q_OBJECT
public:
    // Accounts are looked for in the folders given (the user's home on the desktop, a fixture in tests).
    TdlgSetupWizard(core::Settings &settings, core::Operator &op, setup::UserFolders folders,
                    QWidget *parent = nullptr);

    int currentPage() const; // 1 to 3

    // The folder chooser of "Select" (the prompt, the store as page 1 holds it): a "//" path, or
    // nullopt when none was chosen. Set to the store's folder list by default.
    std::function<std::optional<std::string>(const QString &prompt, const core::MailStoreSettings &store,
                                             const std::string &password)>
        chooseFolder;

    QLabel *lblHeading = nullptr;
    QStackedWidget *pages = nullptr;
    QRadioButton *rdbMailStore = nullptr, *rdbOther = nullptr;
    MailStorePanel *storePanel = nullptr;
    QLineEdit *edtMailList = nullptr;
    QPushButton *btnSelect = nullptr;
    QLabel *lblAccounts = nullptr;
    QComboBox *cmbAccounts = nullptr;
    QLineEdit *edtName = nullptr, *edtEmail = nullptr, *edtServer = nullptr, *edtPort = nullptr;
    QLabel *lblServer = nullptr, *lblPort = nullptr;
    QPushButton *btnPrevious = nullptr, *btnNext = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

public slots:
    // Cancel, Escape and the window's close box.
    void reject() override;

private:
    QWidget *buildSoftwarePage();
    QWidget *buildFolderPage();
    QWidget *buildSenderPage();
    void showPage(int page);
    void btnNextClick();
    void btnPreviousClick();
    void btnSelectClick();
    void senderPageShow();
    void cmbAccountsChange(int index);
    void showServerBoxes(bool visible);
    void finish();

    core::Settings &settings_;
    core::Operator &op_;
    setup::UserFolders folders_;
    std::vector<setup::FoundAccount> accounts_; // the drop-down's accounts, by row
    bool serverShown_ = false;
    bool finished_ = false;
};

// Shows the wizard modally over parent (the splash goes first) and frees it: at start-up while no
// mail software is chosen, and from "Specify E-mail Software". True when Finish was pressed.
bool SetUpWizard(app::Application &app, const setup::UserFolders &folders, QWidget *parent);
// Start-up: the wizard runs when the settings are loaded with no mail software chosen yet.
void wireSetUpWizard(app::Application &app, QWidget *parent, const setup::UserFolders &folders);

} // namespace orv::ui
