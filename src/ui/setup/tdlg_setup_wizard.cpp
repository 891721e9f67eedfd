// The set-up wizard's window: three pages without tabs, each with its heading (also the caption), and
// Previous, Next or Finish, Cancel and Help. Its rules are the core's (setup/setup_wizard.h).
#include "ui/setup/tdlg_setup_wizard.h"

#include "core/logs.h"
#include "setup/setup_wizard.h"
#include "store/mail_store.h"
#include "ui/core/help.h"
#include "ui/options/mail_store_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Indexed by page number minus one; each heading is shown both above the page and as the window
// title.
const char *const kHeadings[] = {"Orvantis Setup Wizard",
                                 "Default Scanning Folder:", "Mail Settings (Optional)"};

QLabel *wrapped(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The href is a fixed word, so any click on the link opens topic. The connection uses parent as
// its context and ends when parent is destroyed.
QLabel *helpLink(const QString &text, int topic, QWidget *parent) {
    auto *label = new QLabel("<a href=\"help\">" + text + "</a>", parent);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, parent, [topic] { showHelp(topic); });
    return label;
}

// The store's folders that may hold the list, in a list to pick from.
std::optional<std::string> chooseStoreFolder(QWidget *parent, core::Operator &op,
                                             const core::Settings &settings, const QString &prompt,
                                             const core::MailStoreSettings &store,
                                             const std::string &password) {
    // Any exception from listing the store's folders is shown as a warning and counts as no
    // choice.
    std::vector<std::string> paths;
    try {
        paths = setup::listFolderChoices(settings, store, password);
    } catch (const std::exception &e) {
        op.warn(e.what());
        return std::nullopt;
    }
    QStringList items;
    for (const std::string &p : paths)
        items << QString::fromStdString(p);
    QInputDialog dialog(parent);
    dialog.setObjectName("dlgGetOLFolder");
    dialog.setWindowTitle("Select Folder");
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    // The list can't be edited, so only a listed path can come back.
    dialog.setComboBoxEditable(false);
    // Cancel, or an empty choice (for example, no folders listed), returns nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty())
        return std::nullopt;
    return dialog.textValue().toStdString();
}
} // namespace

// chooseFolder is set before anything else, so tests can replace it after construction.
// showPage(1) has to wait until the buttons exist, because it enables them and renames them.
TdlgSetupWizard::TdlgSetupWizard(core::Settings &settings, core::Operator &op, setup::UserFolders folders,
                                 QWidget *parent)
    : QDialog(parent), settings_(settings), op_(op), folders_(std::move(folders)) {
    setObjectName("dlgSetupWizard");
    chooseFolder = [this](const QString &prompt, const core::MailStoreSettings &store,
                          const std::string &password) {
        return chooseStoreFolder(this, op_, settings_, prompt, store, password);
    };
    auto *layout = new QVBoxLayout(this);
    lblHeading = new QLabel(this);
    lblHeading->setObjectName("lblHeading");
    QFont big = lblHeading->font();
    big.setBold(true);
    // The heading uses the widget's own font, bold and 1.5 times its size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lblHeading->setFont(big);
    layout->addWidget(lblHeading);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    pages = new QStackedWidget(this);
    // The order of insertion gives the page numbers 1 to 3 that showPage, currentPage and
    // kHeadings use.
    pages->addWidget(buildSoftwarePage());
    pages->addWidget(buildFolderPage());
    pages->addWidget(buildSenderPage());
    layout->addWidget(pages, 1);

    auto *buttons = new QHBoxLayout;
    btnPrevious = new QPushButton("Previous", this);
    btnPrevious->setObjectName("btnPrevious");
    btnNext = new QPushButton("Next", this);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnHelp = helpButton(this, 10);
    buttons->addStretch();
    for (QPushButton *b : {btnPrevious, btnNext, btnCancel, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnPrevious, &QPushButton::clicked, this, [this] { btnPreviousClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // Cancel goes through the overridden reject, so the core can still keep the wizard open.
    connect(btnCancel, &QPushButton::clicked, this, &TdlgSetupWizard::reject);

    // Page 1 on show: the choice made before, and the stores found on this computer.
    if (settings_.EmailSoftware == setup::kSoftwareOther)
        rdbOther->setChecked(true);
    // The saved store is preselected with an empty password.
    storePanel->setChoice({settings_.MailStore, {}});
    const setup::Discovery found = setup::discoverAccounts(folders_);
    // Discovery runs here for page 1's list of found stores, and again each time page 3 is shown.
    storePanel->offer(setup::offeredAccounts(found.accounts), found.maildirs);
    showPage(1);
    // The window takes the size of the first page.
    pages->widget(1)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pages->widget(2)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Pages 2 and 3 are ignored in the size hint, so the first resize fits page 1.
    resize(sizeHint());
}

QWidget *TdlgSetupWizard::buildSoftwarePage() {
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->addWidget(wrapped("Which e-mail software will you use with Orvantis?", page));
    // Both radio buttons have the same parent page, so they exclude each other.
    rdbMailStore = new QRadioButton("I will use the mail store with Orvantis", page);
    rdbMailStore->setObjectName("rdbOutlook");
    rdbMailStore->setChecked(true);
    v->addWidget(rdbMailStore);
    v->addWidget(wrapped("The mail store provides the highest level of integration with Orvantis, including "
                         "scanning of all message folders and contacts for addresses",
                         page));
    rdbOther =
        new QRadioButton("I will be using a different e-mail program (e.g. Thunderbird, Evolution)", page);
    rdbOther->setObjectName("rdbOther");
    v->addWidget(rdbOther);
    v->addWidget(
        wrapped("Some mail store specific functions will not be available, such as retrieving addresses "
                "from contacts.  Also, you will only be able to scan messages in the default folder "
                "(Inbox) of your e-mail software",
                page));
    // MailStorePanel gets the operator and the application path, and its choice() is what finish
    // stores.
    storePanel = new MailStorePanel(op_, settings_.appPath(), page);
    v->addWidget(storePanel);
    v->addStretch();
    return page;
}

QWidget *TdlgSetupWizard::buildFolderPage() {
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->addWidget(wrapped(
        "When you select the function File|Check Mail Store for New Entries, Orvantis will automatically "
        "check the mail store for subscribe and unsubscribe messages and bounced messsages.  Specify which "
        "folder in the mail store that ORV should check for these messages:",
        page));
    auto *row = new QHBoxLayout;
    edtMailList = new QLineEdit(page);
    edtMailList->setObjectName("edtMailList");
    // Read-only, so the folder can only come from chooseFolder through Select.
    edtMailList->setReadOnly(true);
    edtMailList->setAccessibleName("Default Scanning Folder");
    btnSelect = new QPushButton("Select", page);
    btnSelect->setObjectName("btnSelect");
    row->addWidget(edtMailList);
    row->addWidget(btnSelect);
    v->addLayout(row);
    v->addWidget(
        wrapped("Note:  It is recommended that create a new folder for use by ORV and use mail filter rules "
                "to automatically move relevant messages into this folder.",
                page));
    v->addWidget(helpLink("Setting up mail filter rules", 3, page));
    v->addStretch();
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    return page;
}

QWidget *TdlgSetupWizard::buildSenderPage() {
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->addWidget(
        wrapped("The following settings are optional, but may be used depending on the method that you "
                "choose for sending of your messages.",
                page));
    auto *form = new QFormLayout;
    cmbAccounts = new QComboBox(page);
    cmbAccounts->setObjectName("cmbAccounts");
    lblAccounts = new QLabel("Retrieve settings from Mail Account:", page);
    lblAccounts->setBuddy(cmbAccounts);
    form->addRow(lblAccounts, cmbAccounts);
    // The lambda captures form and page by reference. It returns the label so the server and port
    // labels can be hidden with their edits.
    auto field = [&](QLineEdit *&edit, const char *name, const char *label) {
        edit = new QLineEdit(page);
        edit->setObjectName(name);
        auto *l = new QLabel(label, page);
        l->setBuddy(edit);
        form->addRow(l, edit);
        return l;
    };
    field(edtName, "edtName", "Reply Name:");
    field(edtEmail, "edtEmail", "Reply E-mail:");
    lblServer = field(edtServer, "edtServer", "SMTP Server:");
    lblPort = field(edtPort, "edtPort", "SMTP Port:");
    v->addLayout(form);
    v->addWidget(helpLink("Obtaining your SMTP Settings", 9, page));
    v->addStretch();
    // activated fires only on a user's choice, not on setCurrentIndex, so senderPageShow calls
    // cmbAccountsChange itself.
    connect(cmbAccounts, &QComboBox::activated, this, [this](int index) { cmbAccountsChange(index); });
    // The server and port boxes start hidden until an account shows them.
    showServerBoxes(false);
    return page;
}

int TdlgSetupWizard::currentPage() const {
    return pages->currentIndex() + 1;
}

// page must be 1 to 3, since kHeadings is indexed without a check. Each time page 3 is shown, its
// accounts are found again and the first one's fields are filled in, which replaces any edits made
// there before.
void TdlgSetupWizard::showPage(int page) {
    pages->setCurrentIndex(page - 1);
    lblHeading->setText(kHeadings[page - 1]);
    setWindowTitle(kHeadings[page - 1]);
    btnPrevious->setEnabled(page != 1);
    btnNext->setText(page == 3 ? "Finish" : "Next");
    if (page == 3)
        senderPageShow();
}

void TdlgSetupWizard::btnNextClick() {
    switch (currentPage()) {
    case 1:
        // The core decides whether page 1 leads to page 2 or straight to page 3.
        showPage(setup::pageAfterSoftware(rdbMailStore->isChecked(), settings_));
        break;
    case 2:
        // The core may ask or refuse before the folder page is left, and then the wizard stays on
        // page 2.
        if (setup::mayLeaveFolderPage(op_, rdbMailStore->isChecked(), edtMailList->text().toStdString()))
            showPage(3);
        break;
    default:
        // Only page 3 is left, so Next there acts as Finish.
        finish();
    }
}

void TdlgSetupWizard::btnPreviousClick() {
    // From page 3 the core decides whether to go back to page 2 or page 1, and from page 2 the way
    // back is always page 1. Previous is disabled on page 1.
    if (currentPage() == 3)
        showPage(setup::pageBeforeSender(rdbMailStore->isChecked(), settings_));
    else
        showPage(1);
}

void TdlgSetupWizard::btnSelectClick() {
    // The store and password are passed as page 1 holds them now, even if not yet saved. nullopt
    // leaves the field as it was.
    const auto chosen = chooseFolder("Please select the mail store folder that ORV should scan for new "
                                     "mailing list messages (when you select "
                                     "'File|Check Mail Store for New Entries')",
                                     storePanel->choice().store, storePanel->choice().password);
    if (chosen)
        edtMailList->setText(QString::fromStdString(*chosen));
}

void TdlgSetupWizard::senderPageShow() {
    if (setup::finishesAtOnce(settings_)) {
        // Finish runs from the event loop 70 ms later, after showPage has returned. Its finished_
        // guard keeps any second call from doing anything.
        QTimer::singleShot(70, this, [this] { finish(); });
        return;
    }
    const setup::Discovery found = setup::discoverAccounts(folders_);
    accounts_ = setup::offeredAccounts(found.accounts);
    cmbAccounts->clear();
    for (const setup::FoundAccount &a : accounts_)
        cmbAccounts->addItem(QString::fromStdString(a.name + " (" + a.source + ")"));
    const bool any = !accounts_.empty();
    cmbAccounts->setVisible(any);
    lblAccounts->setVisible(any);
    if (any) {
        // The core picks the first row shown, and its fields are filled in at once.
        const int first = setup::firstSelection(accounts_);
        cmbAccounts->setCurrentIndex(first);
        cmbAccountsChange(first);
    }
    // Files skipped while finding accounts produce one information box, whatever their number.
    if (!found.skipped.empty()) {
        // The message names no file; the debug log does (the file's name only, never its content).
        if (settings_.logs)
            for (const std::string &file : found.skipped)
                settings_.logs->debug("SetUpWizard", "skipped " + file);
        op_.messageBox(core::BoxKind::Information, core::Buttons::Ok, setup::kAccountsError);
    }
}

// An out-of-range index, including -1 from an empty list, changes nothing.
void TdlgSetupWizard::cmbAccountsChange(int index) {
    if (index < 0 || index >= static_cast<int>(accounts_.size()))
        return;
    const setup::FoundAccount &account = accounts_[index];
    const setup::SenderFields f = setup::senderOf(account);
    edtName->setText(QString::fromStdString(f.replyName));
    edtEmail->setText(QString::fromStdString(f.replyEmail));
    edtServer->setText(QString::fromStdString(f.server));
    edtPort->setText(QString::fromStdString(f.port));
    showServerBoxes(f.serverVisible);
    // The account's store is taken only while none was chosen: a store chosen on page 1, or a folder
    // chosen in it, stays.
    if (account.store && storePanel->isEmpty() && edtMailList->text().isEmpty()) {
        core::MailStoreSettings store = *account.store;
        // The store's name and CA file stay those of the settings, not the account's.
        store.Name = settings_.MailStore.Name;
        store.CAFile = settings_.MailStore.CAFile;
        storePanel->setChoice({store, {}});
    }
}

// serverShown_ tells finish whether the server and port fields count.
void TdlgSetupWizard::showServerBoxes(bool visible) {
    serverShown_ = visible;
    for (QWidget *w : std::initializer_list<QWidget *>{edtServer, lblServer, edtPort, lblPort})
        w->setVisible(visible);
}

void TdlgSetupWizard::finish() {
    if (finished_)
        return;
    // Set before the answers are saved, so a second finish or a later reject can't ask or save
    // again.
    finished_ = true;
    setup::WizardAnswers answers;
    answers.useMailStore = rdbMailStore->isChecked();
    answers.folder = edtMailList->text().toStdString();
    answers.sender.replyName = edtName->text().trimmed().toStdString();
    answers.sender.replyEmail = edtEmail->text().trimmed().toStdString();
    answers.sender.serverVisible = serverShown_;
    // Hidden server and port fields are left out of the answers, whatever text they hold.
    if (serverShown_) {
        answers.sender.server = edtServer->text().trimmed().toStdString();
        answers.sender.port = edtPort->text().trimmed().toStdString();
    }
    const options::MailStoreChoice store = storePanel->choice();
    answers.store = store.store;
    answers.storePassword = store.password;
    // The core writes everything to the settings, then the wizard closes as accepted.
    setup::finishSetup(settings_, answers);
    accept();
}

void TdlgSetupWizard::reject() {
    // After finish, the window closes without asking. Before it, the core may keep the wizard
    // open.
    if (finished_ || setup::mayCancel(op_, settings_))
        QDialog::reject();
}

bool SetUpWizard(app::Application &app, const setup::UserFolders &folders, QWidget *parent) {
    // The splash is hidden first so it can't cover the modal wizard. The wizard lives on the stack
    // and is freed when this returns.
    app.db.HideSplashScreen();
    TdlgSetupWizard wizard(app.settings, app.op, folders, parent);
    return wizard.exec() == QDialog::Accepted;
}

void wireSetUpWizard(app::Application &app, QWidget *parent, const setup::UserFolders &folders) {
    // app is captured by reference and must outlive the settings' handler. folders is copied into
    // the lambda, and the wizard's result is dropped.
    app.settings.SetUpWizard.add([&app, parent, folders] { SetUpWizard(app, folders, parent); });
}

} // namespace orv::ui
