// The mail-store choice as a panel for the options and the setup wizard: a Maildir++ folder (with a
// folder chooser) or an IMAP account (host, port, security, user, password, certificate file), and
// "Test", which opens the store and lists its folders or says in plain words why it cannot. The
// wizard also offers the stores found on this computer in "Found on this computer:".
#pragma once

#include "options/mail_store_choice.h"
#include "setup/found_accounts.h"

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core

namespace orv::ui {

class MailStorePanel : public QWidget {
    Q_OBJECT
public:
    // appPath is the home the default Maildir folder ("Mail/") lies in; op shows the test's result and
    // the check's message.
    MailStorePanel(core::Operator &op, std::string appPath, QWidget *parent = nullptr);

    // The choice shown, and the choice the controls hold now.
    void setChoice(const options::MailStoreChoice &choice);
    options::MailStoreChoice choice() const;
    // From and into the settings (the password into the secret store at the next save).
    void load(const core::Settings &settings) { setChoice(options::mailStoreChoiceOf(settings)); }
    void store(core::Settings &settings) const { options::applyMailStoreChoice(settings, choice()); }
    // Nothing chosen yet: a Maildir folder without a path or an IMAP account without a server.
    bool isEmpty() const;
    // The stores found on this computer, offered in "Found on this computer:" (hidden while none);
    // choosing one fills the form (the store's name and certificate file stay, the password empties).
    void offer(const std::vector<setup::FoundAccount> &accounts, const std::vector<std::string> &maildirs);
    // False after showing why the choice cannot be used (information box).
    bool check();
    // "Test": opens the store of the choice and shows its folders (information) or the reason
    // (warning); the result also stays under the button.
    options::MailStoreTest btnTestClick();

    // The folder and file choosers ("Browse..."); tests replace them. Empty: cancelled.
    std::function<QString(const QString &start)> chooseFolder;
    std::function<QString(const QString &start)> chooseCAFile;

    QComboBox *cmbFound = nullptr;
    QRadioButton *rdbMaildir = nullptr, *rdbImap = nullptr;
    QLineEdit *edtMaildirPath = nullptr;
    QPushButton *btnMaildirPath = nullptr;
    QLineEdit *edtImapHost = nullptr;
    QSpinBox *spnImapPort = nullptr;
    QComboBox *cmbImapSecurity = nullptr; // None, STARTTLS, TLS
    QLineEdit *edtImapUser = nullptr, *edtImapPassword = nullptr, *edtImapCAFile = nullptr;
    QPushButton *btnImapCAFile = nullptr, *btnTestStore = nullptr;
    QLabel *lblTestResult = nullptr;

signals:
    void changed();

private:
    void typeChanged();
    void securityChanged(int index);
    void cmbFoundChange(int index);
    core::Operator &op_;
    std::string appPath_;
    std::string storeName_ = "Mail"; // not edited here: every stored folder path begins with it
    QWidget *maildirBox_ = nullptr, *imapBox_ = nullptr;
    QLabel *lblFound_ = nullptr;
    std::vector<core::MailStoreSettings> found_; // by drop-down row - 1
};

} // namespace orv::ui
