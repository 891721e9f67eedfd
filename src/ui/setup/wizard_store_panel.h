// The wizard's form for the mail store: a Maildir folder or an IMAP account (host, port, security,
// login, password), filled from what was found on this computer or typed.
#pragma once

#include "core/settings.h"
#include "setup/found_accounts.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orv::ui {

class WizardStorePanel : public QWidget {
    Q_OBJECT
public:
    explicit WizardStorePanel(QWidget *parent = nullptr);

    // Shows the store's values (its name and CA file are kept as they are).
    void setSettings(const core::MailStoreSettings &store);
    core::MailStoreSettings settings() const;
    // The password typed; empty keeps the one in the keyring.
    std::string password() const;
    // Nothing chosen yet: a Maildir folder without a path or an IMAP account without a host.
    bool isEmpty() const;
    // The stores found on this computer, offered in "Found on this computer:".
    void offer(const std::vector<setup::FoundAccount> &accounts, const std::vector<std::string> &maildirs);

    QComboBox *cmbFound = nullptr;
    QRadioButton *rdbMaildir = nullptr, *rdbImap = nullptr;
    QLineEdit *edtPath = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLineEdit *edtHost = nullptr, *edtUser = nullptr, *edtPassword = nullptr;
    QSpinBox *spnPort = nullptr;
    QComboBox *cmbSecurity = nullptr;

private:
    void updateEnabled();
    void cmbFoundChange(int index);
    QLabel *lblFound_ = nullptr;
    core::MailStoreSettings base_;
    std::vector<core::MailStoreSettings> found_; // by drop-down row - 1
};

} // namespace orv::ui
