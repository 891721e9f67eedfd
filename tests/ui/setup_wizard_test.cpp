// The set-up wizard offscreen: a first start walks the pages and the scan then reads the chosen folder;
// found accounts fill the sender page; a bad prefs.js gives the message; page order and questions.
#include "app/application.h"
#include "modal_driver.h"
#include "setup/account_fixtures.h"
#include "setup/setup_wizard.h"
#include "support/cli_runner.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/options/mail_store_panel.h"
#include "ui/setup/tdlg_setup_wizard.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orv::test {
namespace {

using ui::TdlgSetupWizard;

// Builds a Maildir with cur/new/tmp and a ".Lists" subfolder with its own three; ::mkdir is not
// recursive, so ".Lists" is listed before its children.
struct MaildirFixture {
    TempDir dir;
    MaildirFixture() {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(dir.file(d).c_str(), 0700);
    }
    // For n = 1 the file is ".Lists/new/1700000001.M1P1.host", so each n gives a distinct message.
    // The headers are CRLF-separated and the subject is "subscribe", which the command-line scan
    // later reports.
    void deliver(int n, const std::string &from) const {
        dir.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                  "From: " + from +
                      "\r\nTo: list@example.org\r\nSubject: subscribe\r\n"
                      "Date: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
    }
};

// Starts from a home with no database, so the start-up question and then the wizard appear inside
// startMainWindow.
TEST(SetupWizardFirstStart, WalksThePagesAndTheProgramThenScansTheChosenFolder) {
    TempDir home, userHome;
    MaildirFixture mail;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    auto frmmain = std::make_unique<ui::Tfrmmain>(app);
    ui::wireSetUpWizard(app, frmmain.get(), setup::UserFolders::of(userHome.path()));
    // Answers Yes to the missing-database box; the expected text ends at its comma.
    op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
              Answer::Yes, true);
    std::vector<std::string> titles;
    bool shown = false;
    // The whole wizard is driven in one modal run, and each page's title is collected to be
    // checked after startMainWindow returns.
    whenModal([&](QWidget *w) {
        auto *wizard = qobject_cast<TdlgSetupWizard *>(w);
        ASSERT_NE(wizard, nullptr);
        shown = true;
        titles.push_back(wizard->windowTitle().toStdString());
        EXPECT_FALSE(wizard->btnPrevious->isEnabled());
        EXPECT_TRUE(wizard->rdbMailStore->isChecked());
        EXPECT_TRUE(wizard->storePanel->cmbFound->isHidden()); // nothing found in an empty home
        wizard->storePanel->edtMaildirPath->setText(QString::fromStdString(mail.dir.path()));
        wizard->btnNext->click();
        // Page 2, the folder page, is reached because the mail-store choice stays checked;
        // choosing another program skips it (see the later tests).
        ASSERT_EQ(wizard->currentPage(), 2);
        titles.push_back(wizard->windowTitle().toStdString());
        // A nested handler, tied to the wizard, answers the folder chooser that btnSelect opens.
        // The two folders offered are the Maildir root and its ".Lists" subfolder.
        whenModal(
            [](QWidget *chooser) {
                auto *d = qobject_cast<QInputDialog *>(chooser);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->comboBoxItems(), (QStringList{"Mail//INBOX", "Mail//Lists"}));
                d->setTextValue("Mail//Lists");
                d->accept();
            },
            wizard);
        wizard->btnSelect->click();
        EXPECT_EQ(wizard->edtMailList->text(), "Mail//Lists");
        wizard->btnNext->click();
        ASSERT_EQ(wizard->currentPage(), 3);
        titles.push_back(wizard->windowTitle().toStdString());
        // On the last page Next reads "Finish", so the click on the line after the name and
        // address are filled ends the wizard.
        EXPECT_EQ(wizard->btnNext->text(), "Finish");
        EXPECT_TRUE(wizard->cmbAccounts->isHidden()); // nothing found in an empty home
        EXPECT_TRUE(wizard->edtServer->isHidden());
        wizard->edtName->setText("List Office");
        wizard->edtEmail->setText("office@example.org");
        wizard->btnNext->click();
    });
    ui::startMainWindow(app, *frmmain);
    op.verifyDone();
    // Without this flag, a handler that never ran would pass silently, because none of the checks
    // inside it would execute.
    ASSERT_TRUE(shown);
    EXPECT_EQ(titles, (std::vector<std::string>{"Orvantis Setup Wizard",
                                                "Default Scanning Folder:", "Mail Settings (Optional)"}));
    // EmailSoftware is 1 after the mail-store choice; the later tests show 5 after choosing
    // another program.
    EXPECT_EQ(app.settings.EmailSoftware, 1);
    EXPECT_EQ(app.settings.SMTPEmail, "office@example.org");
    EXPECT_EQ(app.settings.SMTPName, "List Office");

    // The desktop's scan reads the folder chosen.
    mail.deliver(1, "ann@example.com");
    frmmain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmmain.get()));
    frmmain->findChild<QAction *>("btngetoutlookClick")->trigger();
    // The desktop scan finds only ann's message, the one delivered before it.
    EXPECT_EQ(app.db.countEntries(), 1);

    // Saved as the program saves at its end, the command line scans the same folder.
    ASSERT_TRUE(app.saveSettings());
    mail.deliver(2, "bob@example.com");
    CliResult scan = runOrvantis(home.path(), {"scan", "--list-only"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_NE(scan.out.find("subscribe\t1\n"), std::string::npos) << scan.out;
    EXPECT_NE(runOrvantis(home.path(), {"list"}).out.find("bob@example.com"), std::string::npos);
}

// The wizard is opened directly on a fresh Settings rooted in the temporary home, without a main
// window. open() shows the wizard so that visibility can be checked when it closes.
struct SetupWizardTest : ::testing::Test {
    TempDir home, userHome;
    core::Settings settings{home.path(), home.path()};
    ScriptedOperator op;
    std::unique_ptr<TdlgSetupWizard> open() {
        auto w = std::make_unique<TdlgSetupWizard>(settings, op, setup::UserFolders::of(userHome.path()));
        w->show();
        return w;
    }
    // Chooses a row as a person does (the drop-down's "activated").
    static void choose(QComboBox *box, int row) {
        // setCurrentIndex emits currentIndexChanged but not activated, so activated is emitted by
        // hand, as a user's selection would emit it.
        box->setCurrentIndex(row);
        emit box->activated(row);
    }
    // Returns every item text in order, including empty entries, so whole lists can be compared.
    static QStringList items(QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

// Expected rows: an empty first entry, the four named accounts, and then bare Maildir paths. These
// paths are built from the canonical home path, so a symlinked temporary directory still matches.
TEST_F(SetupWizardTest, TheStoresFoundFillTheStoreForm) {
    for (const FixtureFiles &f : {thunderbirdFiles(), evolutionFiles(), mbsyncFiles(), offlineImapFiles()})
        writeFixture(userHome, f);
    auto wizard = open();
    const QString root = QString::fromStdString(std::filesystem::canonical(userHome.path()).string());
    EXPECT_EQ(items(wizard->storePanel->cmbFound),
              (QStringList{"", "Work (Thunderbird)", "Personal (Evolution)", "fastmail (mbsync)",
                           "Home (OfflineIMAP)", "Maildir: " + root + "/Mail/fastmail/INBOX",
                           "Maildir: " + root + "/OfflineMail/INBOX"}));
    // Row 2, "Personal (Evolution)", selects IMAP and fills its host, port 143, STARTTLS and user.
    choose(wizard->storePanel->cmbFound, 2);
    EXPECT_TRUE(wizard->storePanel->rdbImap->isChecked());
    EXPECT_EQ(wizard->storePanel->edtImapHost->text(), "imap.mail.example");
    EXPECT_EQ(wizard->storePanel->spnImapPort->value(), 143);
    EXPECT_EQ(wizard->storePanel->cmbImapSecurity->currentText(), "STARTTLS");
    EXPECT_EQ(wizard->storePanel->edtImapUser->text(), "bea");
    // Row 6 is the OfflineIMAP Maildir path. It switches the form to Maildir and disables the IMAP
    // fields.
    choose(wizard->storePanel->cmbFound, 6);
    EXPECT_TRUE(wizard->storePanel->rdbMaildir->isChecked());
    EXPECT_EQ(wizard->storePanel->edtMaildirPath->text(), root + "/OfflineMail/INBOX");
    EXPECT_FALSE(wizard->storePanel->edtImapHost->isEnabled());
}

TEST_F(SetupWizardTest, TheAccountsOfOtherProgramsFillTheSenderPage) {
    for (const FixtureFiles &f :
         {thunderbirdFiles(), evolutionFiles(), msmtpFiles(), mbsyncFiles(), offlineImapFiles()})
        writeFixture(userHome, f);
    auto wizard = open();
    wizard->rdbOther->setChecked(true);
    wizard->btnNext->click();
    // With another program chosen, Next jumps from page 1 straight to page 3.
    ASSERT_EQ(wizard->currentPage(), 3); // another program: no folder page
    EXPECT_EQ(items(wizard->cmbAccounts),
              (QStringList{"Work (Thunderbird)", "Club (Thunderbird)", "Personal (Evolution)", "club (msmtp)",
                           "relay (msmtp)", "fastmail (mbsync)", "Home (OfflineIMAP)"})); // no fax
    // Thunderbird's default account is selected and applied.
    EXPECT_EQ(wizard->cmbAccounts->currentIndex(), 1);
    // The name is taken with its quotes and accented letters intact.
    EXPECT_EQ(wizard->edtName->text(), QString::fromUtf8("Club \"Office\" \u00C9t\u00E9"));
    EXPECT_EQ(wizard->edtEmail->text(), "office@club.example");
    EXPECT_EQ(wizard->edtServer->text(), "mail.club.example");
    EXPECT_EQ(wizard->edtPort->text(), "25");
    EXPECT_FALSE(wizard->edtServer->isHidden());
    EXPECT_TRUE(wizard->storePanel->isEmpty()); // Club reads its mail by POP: no store

    // Row 2, Evolution, supplies SMTP on port 465. Because the store was empty, it also supplies
    // the IMAP store.
    choose(wizard->cmbAccounts, 2);
    EXPECT_EQ(wizard->edtName->text(), "Bea Example");
    EXPECT_EQ(wizard->edtEmail->text(), "bea@mail.example");
    EXPECT_EQ(wizard->edtServer->text(), "smtp.mail.example");
    EXPECT_EQ(wizard->edtPort->text(), "465");
    EXPECT_TRUE(wizard->storePanel->rdbImap->isChecked()); // Evolution's IMAP account fills the empty store
    EXPECT_EQ(wizard->storePanel->edtImapHost->text(), "imap.mail.example");

    // Row 0, Work (Thunderbird), changes only the SMTP fields; the store keeps Evolution's IMAP
    // host.
    choose(wizard->cmbAccounts, 0);
    EXPECT_EQ(wizard->edtServer->text(), "smtp.example.org");
    EXPECT_EQ(wizard->edtPort->text(), "587");
    EXPECT_EQ(wizard->storePanel->edtImapHost->text(), "imap.mail.example"); // a store once set stays

    choose(wizard->cmbAccounts, 5); // mbsync knows no SMTP server: the boxes go
    EXPECT_TRUE(wizard->edtServer->isHidden());
    EXPECT_TRUE(wizard->lblPort->isHidden());

    // Row 4 is "relay (msmtp)". After Finish, the SMTP host and port 2525 come from it, while the
    // store set from Evolution earlier is saved as IMAP with STARTTLS.
    choose(wizard->cmbAccounts, 4);
    wizard->btnNext->click(); // Finish
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(settings.EmailSoftware, 5);
    EXPECT_EQ(settings.RetrieveMethod, 1);
    EXPECT_EQ(settings.SMTPHost, "relay.example");
    EXPECT_EQ(settings.SMTPPort, 2525);
    EXPECT_EQ(settings.SMTPEmail, "office@club.example");
    EXPECT_EQ(settings.SMTPName, "Club Office");
    EXPECT_EQ(settings.MailStore.Type, core::MailStoreType::Imap);
    EXPECT_EQ(settings.MailStore.Host, "imap.mail.example");
    EXPECT_EQ(settings.MailStore.User, "bea");
    EXPECT_EQ(settings.MailStore.Security, core::MailStoreSecurity::StartTls);
    EXPECT_TRUE(settings.MailStorePassword.empty()); // never taken from another program
    op.verifyDone();
}

// A prefs.js cut off in the middle of a user_pref( call makes Next show the information box. Only
// msmtp's two accounts remain, and the file is left exactly as it was written.
TEST_F(SetupWizardTest, AMalformedPrefsFileIsSkippedWithTheMessage) {
    writeFixture(userHome, thunderbirdFiles());
    writeFixture(userHome, msmtpFiles());
    const std::string prefs = ".thunderbird/k3x9.default-release/prefs.js";
    userHome.write(prefs, "user_pref(\"mail.accountmanager.accounts\", \"account2\")\nuser_pref(");
    auto wizard = open();
    wizard->rdbOther->setChecked(true);
    op.expect(BoxKind::Information, Buttons::Ok, "An error was encountered acquiring your e-mail settings",
              Answer::Ok);
    wizard->btnNext->click();
    op.verifyDone();
    EXPECT_EQ(items(wizard->cmbAccounts), (QStringList{"club (msmtp)", "relay (msmtp)"}));
    EXPECT_EQ(wizard->cmbAccounts->currentIndex(), 1); // msmtp's default
    EXPECT_EQ(wizard->edtServer->text(), "relay.example");
    EXPECT_EQ(userHome.read(prefs), "user_pref(\"mail.accountmanager.accounts\", \"account2\")\nuser_pref(");
}

// Checks only line edits, combo boxes, buttons and spin boxes that have a non-empty accessible
// name; failures are labelled with the class and object name.
TEST_F(SetupWizardTest, EveryControlHasAnAccessibleName) {
    writeFixture(userHome, thunderbirdFiles());
    auto wizard = open();
    for (QWidget *w : wizard->findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) &&
            !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QAbstractSpinBox *>(w))
            continue;
        if (qobject_cast<QComboBox *>(w->parent()) || qobject_cast<QAbstractSpinBox *>(w->parent()))
            continue; // the line edit inside a combo or spin box
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

// Leaving page 2 with no folder chosen asks kNoFolderQuestion. No keeps page 2, and Yes moves on
// to page 3.
TEST_F(SetupWizardTest, PagesQuestionsAndCancel) {
    auto wizard = open();
    wizard->btnNext->click();
    ASSERT_EQ(wizard->currentPage(), 2);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, setup::kNoFolderQuestion, Answer::No);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->currentPage(), 2); // No stays
    op.expect(BoxKind::Confirmation, Buttons::YesNo, setup::kNoFolderQuestion, Answer::Yes);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->currentPage(), 3);
    wizard->btnPrevious->click();
    EXPECT_EQ(wizard->currentPage(), 2);
    wizard->btnPrevious->click();
    EXPECT_EQ(wizard->currentPage(), 1);
    wizard->rdbOther->setChecked(true);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->currentPage(), 3);
    wizard->btnPrevious->click();
    EXPECT_EQ(wizard->currentPage(), 1); // page 2 skipped both ways

    // Before the first set-up Cancel asks; No keeps the wizard, Yes closes it without a change.
    op.expect(BoxKind::Confirmation, Buttons::YesNo, setup::kCancelQuestion, Answer::No);
    wizard->btnCancel->click();
    EXPECT_TRUE(wizard->isVisible());
    op.expect(BoxKind::Confirmation, Buttons::YesNo, setup::kCancelQuestion, Answer::Yes);
    wizard->btnCancel->click();
    EXPECT_FALSE(wizard->isVisible());
    // EmailSoftware keeps -1, the value a fresh Settings holds here, so cancelling saved nothing.
    EXPECT_EQ(settings.EmailSoftware, -1);
    op.verifyDone();
}

// The settings start as a finished mail-store set-up with a folder, a reply address and
// EmailMethod 2.
TEST_F(SetupWizardTest, ASetUpWithAReplyAddressFinishesOnReachingTheSenderPage) {
    settings.SetEmailSoftware(1);
    settings.MailingListFolder = "Mail//Lists";
    settings.SMTPEmail = "office@example.org";
    settings.EmailMethod = 2;
    auto wizard = open();
    wizard->rdbOther->setChecked(true);
    // The acceptance may come after the click returns, so the spy waits up to five seconds for
    // accepted.
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    wizard->btnNext->click();
    ASSERT_TRUE(accepted.wait(5000));
    EXPECT_EQ(settings.EmailSoftware, 5);
    // Switching to another program resets EmailMethod from 2 to 0 but keeps the reply address.
    EXPECT_EQ(settings.EmailMethod, 0);
    EXPECT_EQ(settings.SMTPEmail, "office@example.org");
    op.verifyDone(); // no question: Cancel would not ask either, the set-up was done before
}

} // namespace
} // namespace orv::test
