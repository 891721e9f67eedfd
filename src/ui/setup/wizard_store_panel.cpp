// The wizard's mail-store form: the kind, the Maildir path or the IMAP account, and the stores found.
#include "ui/setup/wizard_store_panel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace orv::ui {

// cmbFound's first row is an empty entry meaning "none", so found_[i] is shown in row i + 1.
WizardStorePanel::WizardStorePanel(QWidget *parent) : QWidget(parent) {
    setObjectName("storePanel");
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    cmbFound = new QComboBox(this);
    cmbFound->setObjectName("cmbFound");
    cmbFound->addItem("");
    lblFound_ = new QLabel("Found on this computer:", this);
    lblFound_->setBuddy(cmbFound);
    form->addRow(lblFound_, cmbFound);

    rdbMaildir = new QRadioButton("Maildir folder", this);
    rdbMaildir->setObjectName("rdbMaildir");
    rdbImap = new QRadioButton("IMAP account", this);
    rdbImap->setObjectName("rdbImap");
    // Maildir is the default kind, and updateEnabled at the end of the constructor enables its
    // fields to match.
    rdbMaildir->setChecked(true);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(rdbMaildir);
    kinds->addWidget(rdbImap);
    kinds->addStretch();
    form->addRow(kinds);

    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    btnBrowse = new QPushButton("Browse...", this);
    btnBrowse->setObjectName("btnBrowse");
    auto *path = new QHBoxLayout;
    path->addWidget(edtPath);
    path->addWidget(btnBrowse);
    auto *lblPath = new QLabel("Folder:", this);
    lblPath->setBuddy(edtPath);
    form->addRow(lblPath, path);

    edtHost = new QLineEdit(this);
    edtHost->setObjectName("edtHost");
    spnPort = new QSpinBox(this);
    spnPort->setObjectName("spnPort");
    // The port starts at 993 with TLS (index 2) as the security, as an IMAP account would use.
    spnPort->setRange(1, 65535);
    spnPort->setValue(993);
    cmbSecurity = new QComboBox(this);
    cmbSecurity->setObjectName("cmbSecurity");
    cmbSecurity->addItems({"None", "STARTTLS", "TLS"}); // in the order of MailStoreSecurity
    cmbSecurity->setCurrentIndex(2);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName("edtUser");
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    // Each label is the buddy of its field, so its mnemonic and accessibility point to that field.
    const std::pair<const char *, QWidget *> rows[] = {{"Server:", edtHost},
                                                       {"Port:", spnPort},
                                                       {"Security:", cmbSecurity},
                                                       {"Login:", edtUser},
                                                       {"Password:", edtPassword}};
    for (const auto &[text, field] : rows) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    }

    // Toggling one of the two exclusive buttons also toggles the other, so this one connection
    // catches both changes of kind.
    connect(rdbMaildir, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        // The folder dialog opens at the path already typed, and cancelling it keeps the path.
        const QString dir = QFileDialog::getExistingDirectory(this, "Maildir folder", edtPath->text());
        if (!dir.isEmpty())
            edtPath->setText(dir);
    });
    connect(cmbFound, &QComboBox::activated, this, [this](int index) { cmbFoundChange(index); });
    updateEnabled();
    // With nothing offered, the "found" row starts hidden.
    offer({}, {});
}

// base_ keeps the fields this form doesn't show, so settings() returns them unchanged. The
// password field is left untouched here.
void WizardStorePanel::setSettings(const core::MailStoreSettings &store) {
    base_ = store;
    const bool imap = store.Type == core::MailStoreType::Imap;
    (imap ? rdbImap : rdbMaildir)->setChecked(true);
    // For IMAP the path is cleared, but the host and user are filled in for either kind.
    edtPath->setText(imap ? QString() : QString::fromStdString(store.Path));
    edtHost->setText(QString::fromStdString(store.Host));
    spnPort->setValue(store.Port);
    // The cast relies on the combo rows following the enum's order.
    cmbSecurity->setCurrentIndex(static_cast<int>(store.Security));
    edtUser->setText(QString::fromStdString(store.User));
    updateEnabled();
}

// Starts from base_ and overwrites only what the form shows. Both path and host are returned
// whatever kind is chosen.
core::MailStoreSettings WizardStorePanel::settings() const {
    core::MailStoreSettings s = base_;
    s.Type = rdbImap->isChecked() ? core::MailStoreType::Imap : core::MailStoreType::Maildir;
    s.Path = edtPath->text().trimmed().toStdString();
    s.Host = edtHost->text().trimmed().toStdString();
    s.Port = spnPort->value();
    s.Security = static_cast<core::MailStoreSecurity>(cmbSecurity->currentIndex());
    s.User = edtUser->text().trimmed().toStdString();
    return s;
}

// Returned as typed, untrimmed, since spaces may be part of a password.
std::string WizardStorePanel::password() const {
    return edtPassword->text().toStdString();
}

// Only the field of the chosen kind counts. For example, an IMAP choice with a path but no host is
// empty.
bool WizardStorePanel::isEmpty() const {
    return rdbImap->isChecked() ? edtHost->text().trimmed().isEmpty() : edtPath->text().trimmed().isEmpty();
}

// Row 0 stays. Accounts without a store get no row, so the rows and found_ stay aligned, and
// Maildir entries follow the accounts.
void WizardStorePanel::offer(const std::vector<setup::FoundAccount> &accounts,
                             const std::vector<std::string> &maildirs) {
    while (cmbFound->count() > 1)
        cmbFound->removeItem(1);
    found_.clear();
    for (const setup::FoundAccount &a : accounts) {
        if (!a.store)
            continue;
        cmbFound->addItem(QString::fromStdString(a.name + " (" + a.source + ")"));
        found_.push_back(*a.store);
    }
    for (const std::string &dir : maildirs) {
        core::MailStoreSettings s;
        s.Path = dir;
        cmbFound->addItem(QString::fromStdString("Maildir: " + dir));
        found_.push_back(s);
    }
    cmbFound->setVisible(!found_.empty());
    lblFound_->setVisible(!found_.empty());
}

void WizardStorePanel::cmbFoundChange(int index) {
    // Row 0 ("none") and any row past found_ change nothing. Row 2, for example, loads found_[1].
    if (index < 1 || index > static_cast<int>(found_.size()))
        return;
    core::MailStoreSettings s = found_[index - 1];
    // The found store takes the current name and CA file from base_.
    s.Name = base_.Name;
    s.CAFile = base_.CAFile;
    setSettings(s);
    // The password is cleared so the previous store's password isn't kept for the newly chosen
    // one.
    edtPassword->clear();
}

// Only the fields of the chosen kind can be edited, while the other kind's values are kept.
void WizardStorePanel::updateEnabled() {
    const bool imap = rdbImap->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edtPath, btnBrowse})
        w->setEnabled(!imap);
    for (QWidget *w : std::initializer_list<QWidget *>{edtHost, spnPort, cmbSecurity, edtUser, edtPassword})
        w->setEnabled(imap);
}

} // namespace orv::ui
