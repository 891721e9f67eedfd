// The mail-store panel: its controls, the choice they hold, the check and the test.
#include "ui/options/mail_store_panel.h"

#include "core/operator.h"
#include "ui/options/dialog_parts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
using core::MailStoreSecurity;

// The usual port of each security choice, put in when the port still holds another's.
int usualPort(int securityIndex) {
    // Index 2 (TLS) gives 993; index 0 (None) and 1 (STARTTLS) give 143.
    return securityIndex == 2 ? 993 : 143;
}

// A line edit with its label as buddy (its accessible name).
QLineEdit *edit(QFormLayout *form, const char *name, const QString &caption, QWidget *parent) {
    // This works like formEdit, but the form makes the label from the caption string itself.
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Mnemonic and colon are stripped for screen readers: "&User name:" gives "User name".
    e->setAccessibleName(QString(caption).remove('&').remove(':'));
    form->addRow(caption, e);
    return e;
}
} // namespace

MailStorePanel::MailStorePanel(core::Operator &op, std::string appPath, QWidget *parent)
    : QWidget(parent), op_(op), appPath_(std::move(appPath)) {
    setObjectName("MailStorePanel");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    rdbMaildir = new QRadioButton("A &Maildir folder on this computer", this);
    rdbMaildir->setObjectName("rdbMaildir");
    rdbImap = new QRadioButton("An &IMAP account on a mail server", this);
    rdbImap->setObjectName("rdbImap");
    layout->addWidget(new QLabel("Where is the mail that Orvantis reads?", this));
    auto *foundRow = new QHBoxLayout;
    cmbFound = new QComboBox(this);
    cmbFound->setObjectName("cmbFound");
    lblFound_ = new QLabel("F&ound on this computer:", this);
    lblFound_->setBuddy(cmbFound);
    cmbFound->setAccessibleName("Found on this computer");
    foundRow->addWidget(lblFound_);
    foundRow->addWidget(cmbFound, 1);
    layout->addLayout(foundRow);
    layout->addWidget(rdbMaildir);

    maildirBox_ = new QWidget(this);
    auto *maildirRow = new QHBoxLayout(maildirBox_);
    maildirRow->setContentsMargins(20, 0, 0, 0);
    auto *pathLabel = new QLabel("&Folder:", maildirBox_);
    edtMaildirPath = new QLineEdit(maildirBox_);
    edtMaildirPath->setObjectName("edtMaildirPath");
    // The placeholder shows the default folder: the application path followed by "Mail/".
    edtMaildirPath->setPlaceholderText(QString::fromStdString(appPath_ + "Mail/"));
    pathLabel->setBuddy(edtMaildirPath);
    edtMaildirPath->setAccessibleName("Maildir folder");
    btnMaildirPath = new QPushButton("Browse...", maildirBox_);
    btnMaildirPath->setObjectName("btnMaildirPath");
    btnMaildirPath->setAccessibleName("Choose the Maildir folder");
    maildirRow->addWidget(pathLabel);
    maildirRow->addWidget(edtMaildirPath, 1);
    maildirRow->addWidget(btnMaildirPath);
    layout->addWidget(maildirBox_);
    layout->addWidget(rdbImap);

    imapBox_ = new QWidget(this);
    auto *form = new QFormLayout(imapBox_);
    form->setContentsMargins(20, 0, 0, 0);
    edtImapHost = edit(form, "edtImapHost", "&Server:", imapBox_);
    cmbImapSecurity = new QComboBox(imapBox_);
    cmbImapSecurity->setObjectName("cmbImapSecurity");
    cmbImapSecurity->addItems({"None", "STARTTLS", "TLS"});
    cmbImapSecurity->setAccessibleName("Security");
    form->addRow("S&ecurity:", cmbImapSecurity);
    spnImapPort = new QSpinBox(imapBox_);
    spnImapPort->setObjectName("spnImapPort");
    spnImapPort->setRange(1, 65535);
    spnImapPort->setAccessibleName("Port");
    form->addRow("&Port:", spnImapPort);
    edtImapUser = edit(form, "edtImapUser", "&User name:", imapBox_);
    edtImapPassword = edit(form, "edtImapPassword", "Pass&word:", imapBox_);
    edtImapPassword->setEchoMode(QLineEdit::Password);
    auto *caRow = new QHBoxLayout;
    edtImapCAFile = new QLineEdit(imapBox_);
    edtImapCAFile->setObjectName("edtImapCAFile");
    edtImapCAFile->setAccessibleName("Certificate file");
    edtImapCAFile->setPlaceholderText("the system's certificates");
    btnImapCAFile = new QPushButton("Browse...", imapBox_);
    btnImapCAFile->setObjectName("btnImapCAFile");
    btnImapCAFile->setAccessibleName("Choose the certificate file");
    caRow->addWidget(edtImapCAFile, 1);
    caRow->addWidget(btnImapCAFile);
    auto *caLabel = new QLabel("&Certificate file:", imapBox_); // its buddy makes "&" a mnemonic
    caLabel->setBuddy(edtImapCAFile);
    form->addRow(caLabel, caRow);
    layout->addWidget(imapBox_);

    auto *testRow = new QHBoxLayout;
    btnTestStore = new QPushButton("&Test", this);
    btnTestStore->setObjectName("btnTestStore");
    btnTestStore->setAccessibleName("Test the mail store");
    lblTestResult = new QLabel(this);
    lblTestResult->setObjectName("lblTestResult");
    lblTestResult->setWordWrap(true);
    testRow->addWidget(btnTestStore);
    testRow->addWidget(lblTestResult, 1);
    layout->addLayout(testRow);

    // These are the default choosers. An empty field starts the folder dialog in the home folder.
    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(
            this, "Maildir folder",
            start.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : start);
    };
    chooseCAFile = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, "Certificate file", start,
                                            "Certificates (*.pem *.crt);;All files (*)");
    };
    // Switching type toggles both radios, one off and one on, so typeChanged() runs, and changed
    // is emitted, twice per switch.
    connect(rdbMaildir, &QRadioButton::toggled, this, [this] { typeChanged(); });
    connect(rdbImap, &QRadioButton::toggled, this, [this] { typeChanged(); });
    // This fires for programmatic changes too. setChoice blocks it, so a loaded port is not
    // rewritten.
    connect(cmbImapSecurity, &QComboBox::currentIndexChanged, this, [this](int i) { securityChanged(i); });
    connect(btnMaildirPath, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseFolder(edtMaildirPath->text());
        if (!chosen.isEmpty())
            edtMaildirPath->setText(chosen);
    });
    connect(btnImapCAFile, &QPushButton::clicked, this, [this] {
        const QString chosen = chooseCAFile(edtImapCAFile->text());
        if (!chosen.isEmpty())
            edtImapCAFile->setText(chosen);
    });
    connect(btnTestStore, &QPushButton::clicked, this, [this] { btnTestClick(); });
    // activated fires only on the operator's pick, not on the clear and addItem calls in offer().
    // Filling the list therefore never overwrites the form.
    connect(cmbFound, &QComboBox::activated, this, [this](int index) { cmbFoundChange(index); });
    // textEdited, not textChanged, so the setText calls in setChoice emit no changed.
    // typeChanged() emits it once there instead.
    for (QLineEdit *e : {edtMaildirPath, edtImapHost, edtImapUser, edtImapPassword, edtImapCAFile})
        connect(e, &QLineEdit::textEdited, this, &MailStorePanel::changed);
    // valueChanged fires on programmatic changes as well, so setChoice's setValue and
    // securityChanged's port swap emit changed too.
    connect(spnImapPort, &QSpinBox::valueChanged, this, &MailStorePanel::changed);
    // A default choice fills the controls, and offer() with nothing hides the "Found on this
    // computer" row until the wizard offers stores.
    setChoice({});
    offer({}, {});
}

void MailStorePanel::setChoice(const options::MailStoreChoice &c) {
    // The name is kept aside and written back by choice(), since no control shows it.
    storeName_ = c.store.Name;
    edtMaildirPath->setText(QString::fromStdString(c.store.Path));
    edtImapHost->setText(QString::fromStdString(c.store.Host));
    {
        const QSignalBlocker quiet(cmbImapSecurity); // the stored port is kept as it is
        cmbImapSecurity->setCurrentIndex(c.store.Security == MailStoreSecurity::None       ? 0
                                         : c.store.Security == MailStoreSecurity::StartTls ? 1
                                                                                           : 2);
    }
    spnImapPort->setValue(c.store.Port);
    edtImapUser->setText(QString::fromStdString(c.store.User));
    edtImapPassword->setText(QString::fromStdString(c.password));
    edtImapCAFile->setText(QString::fromStdString(c.store.CAFile));
    (c.store.Type == core::MailStoreType::Imap ? rdbImap : rdbMaildir)->setChecked(true);
    // This is called here so the box enabling is right and changed is emitted even when the type
    // did not change.
    typeChanged();
    lblTestResult->clear();
}

options::MailStoreChoice MailStorePanel::choice() const {
    options::MailStoreChoice c;
    c.store.Name = storeName_;
    c.store.Type = rdbImap->isChecked() ? core::MailStoreType::Imap : core::MailStoreType::Maildir;
    c.store.Path = edtMaildirPath->text().trimmed().toStdString();
    c.store.Host = edtImapHost->text().trimmed().toStdString();
    c.store.Port = spnImapPort->value();
    const int security = cmbImapSecurity->currentIndex();
    c.store.Security = security == 0   ? MailStoreSecurity::None
                       : security == 1 ? MailStoreSecurity::StartTls
                                       : MailStoreSecurity::Tls;
    c.store.User = edtImapUser->text().trimmed().toStdString();
    c.store.CAFile = edtImapCAFile->text().trimmed().toStdString();
    // The password is not trimmed, so leading and trailing spaces stay part of it.
    c.password = edtImapPassword->text().toStdString();
    return c;
}

bool MailStorePanel::isEmpty() const {
    // Only the field of the chosen type counts. A filled server with Maildir chosen but no folder
    // path still counts as empty.
    return rdbImap->isChecked() ? edtImapHost->text().trimmed().isEmpty()
                                : edtMaildirPath->text().trimmed().isEmpty();
}

void MailStorePanel::offer(const std::vector<setup::FoundAccount> &accounts,
                           const std::vector<std::string> &maildirs) {
    // Row 0 stays blank, so found_[i] sits at row i + 1, and picking a real store is always a
    // change of row.
    cmbFound->clear();
    cmbFound->addItem("");
    found_.clear();
    for (const setup::FoundAccount &a : accounts) {
        // Accounts without a store get no row, which keeps the rows and found_ in step.
        if (!a.store)
            continue;
        cmbFound->addItem(QString::fromStdString(a.name + " (" + a.source + ")"));
        found_.push_back(*a.store);
    }
    for (const std::string &dir : maildirs) {
        // A found Maildir gets only its path; the other settings keep their defaults.
        core::MailStoreSettings s;
        s.Path = dir;
        cmbFound->addItem(QString::fromStdString("Maildir: " + dir));
        found_.push_back(s);
    }
    // Both the label and the list are hidden while nothing was found.
    cmbFound->setVisible(!found_.empty());
    lblFound_->setVisible(!found_.empty());
}

void MailStorePanel::cmbFoundChange(int index) {
    // The blank row 0 and any row past found_ do nothing. With two accounts and one Maildir, rows
    // 1 to 3 are valid, and row 2 loads found_[1].
    if (index < 1 || index > static_cast<int>(found_.size()))
        return;
    // The password part is left empty, so choosing a found store clears the password field.
    options::MailStoreChoice c{found_[index - 1], {}};
    c.store.Name = storeName_;
    // The certificate file the operator typed survives the switch to the found store.
    c.store.CAFile = edtImapCAFile->text().trimmed().toStdString();
    setChoice(c);
}

bool MailStorePanel::check() {
    // A returned message means the choice cannot be used. It is shown, and the caller keeps the
    // dialog open.
    if (auto problem = options::mailStoreProblem(choice())) {
        op_.messageBox(core::BoxKind::Information, core::Buttons::Ok, *problem);
        return false;
    }
    return true;
}

options::MailStoreTest MailStorePanel::btnTestClick() {
    // The lambda scopes the WaitCursor, so the hourglass is gone before the label changes and the
    // message box appears.
    const options::MailStoreTest result = [this] {
        const WaitCursor wait;
        return options::testMailStore(choice(), appPath_);
    }();
    // Failure shows only the message's last line under the button: "Connecting\nLogin refused"
    // gives "Failed: Login refused". The box below shows the whole message.
    lblTestResult->setText(result.ok ? QString("Opened: %1 folders").arg(result.folders.size())
                                     : QString("Failed: ") +
                                           QString::fromStdString(result.message).section('\n', -1));
    op_.messageBox(result.ok ? core::BoxKind::Information : core::BoxKind::Warning, core::Buttons::Ok,
                   result.message);
    return result;
}

void MailStorePanel::typeChanged() {
    // Only the chosen type's controls are editable. The other type's values stay in place and are
    // still returned by choice().
    maildirBox_->setEnabled(rdbMaildir->isChecked());
    imapBox_->setEnabled(rdbImap->isChecked());
    emit changed();
}

void MailStorePanel::securityChanged(int index) {
    // other is the usual port of the opposite family. Switching to TLS gives other = 143, so a
    // port of 143 becomes 993. Switching to STARTTLS or None gives other = 993, so 993 becomes
    // 143. A port such as 1143 is left alone.
    const int other = usualPort(index == 2 ? 0 : 2);
    if (spnImapPort->value() == other)
        spnImapPort->setValue(usualPort(index));
    emit changed();
}

} // namespace orv::ui
