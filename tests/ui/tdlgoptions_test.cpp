// The options dialog and its connection dialogs, driven offscreen: every page's settings survive OK
// and a reload, Cancel keeps the old ones, validations keep the dialog open, the blocked list keeps a
// line another program added meanwhile, and the SMTP and mail-store tests reach real servers.
#include "app/application.h"
#include "core/settings_keys.h"
#include "modal_driver.h"
#include "options/options_form.h"
#include "support/cli_runner.h"
#include "support/dovecot.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "ui/core/help.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/options/mail_store_panel.h"
#include "ui/options/tdlg_advanced_settings.h"
#include "ui/options/tdlg_edit_entries.h"
#include "ui/options/tdlg_profiles.h"
#include "ui/options/tdlg_smtp_server_settings.h"
#include "ui/options/tdlg_smtp_settings.h"
#include "ui/options/tdlgoptions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace orv::test {
namespace {

// A control's value set as the operator would: a check box "true"/"false", a radio button "on",
// a number, a text (a table: row 1's tag).
void setControl(QWidget &dialog, const std::string &name, const std::string &value) {
    // findChild searches the whole widget tree by object name; ASSERT_NE in a void function only
    // leaves this helper, so the caller goes on after the failure is recorded.
    QWidget *w = dialog.findChild<QWidget *>(QString::fromStdString(name));
    ASSERT_NE(w, nullptr) << name;
    const QString v = QString::fromStdString(value);
    // A radio button is always checked whatever the value, which is why the rows pass "on"; a
    // table only ever changes the item at row 1, column 1, which must already exist.
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(value == "true");
    else if (auto *r = qobject_cast<QRadioButton *>(w))
        r->setChecked(true);
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(v.toInt());
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(v);
    else if (auto *cb = qobject_cast<QComboBox *>(w))
        cb->setCurrentText(v);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(v);
    else if (auto *t = qobject_cast<QTableWidget *>(w))
        t->item(1, 1)->setText(v);
    else
        FAIL() << "no way to set " << name;
}

// Members are built in the order they are declared: home and op must exist before app, which takes
// both, and app before frmmain; frmmain is destroyed first.
class OptionsDialogTest : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    void SetUp() override {
        // Starting in an empty home brings the box about a missing database; answering Yes lets
        // startMainWindow go on, and the next line checks that a database is open.
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        ASSERT_TRUE(app.db.DatabaseOpen);
        // "news" is added to the categories so that the rows naming it as the alternative or
        // default category hold a real category.
        app.settings.Cats = {"default", "news"};
        app.settings.EmailMethod = app.settings.AltSendMethod = 0;
        // Saving the baseline writes Settings.ini, so the Cancel check compares against a file
        // that already exists; verifyDone then confirms the start-up box was shown.
        ASSERT_TRUE(app.saveSettings());
        op.verifyDone();
    }
    std::unique_ptr<ui::Tdlgoptions> open() {
        // FormShow fills the controls from the settings; setControl and form() rely on it having
        // run.
        auto dialog = std::make_unique<ui::Tdlgoptions>(app, frmmain.get());
        dialog->FormShow();
        return dialog;
    }
    // The settings as another start of the program reads them.
    options::OptionsForm reloaded() {
        // A separate operator keeps any box shown while loading away from the fixture's scripted
        // expectations.
        ScriptedOperator quiet;
        // A new Settings object over the same home and Config/ folder reads only what was written
        // to disk, not what is held in app.settings.
        core::Settings fresh(home.path(), home.path() + "Config/");
        fresh.askSiteReminder = false;
        EXPECT_TRUE(fresh.Loadentries(quiet));
        fresh.LoadDatabaseSection();
        return options::readOptions(fresh);
    }
};

// One row of the round-trip test: the page it belongs to, the controls to change in order, and
// what the saved setting must read afterwards.
struct RoundTrip {
    const char *page;
    std::vector<std::pair<std::string, std::string>> controls; // set in this order
    std::string key;                                           // setting key or list file
    std::string expected;                                      // its text (a list: lines joined by "|")
};

// A key found among the form's lists is joined with "|", so the memo "Bye\n%RESULT%" saved as two
// lines comes back as "Bye|%RESULT%"; an empty list gives "". Any other key is read as a single
// value.
std::string valueOf(const options::OptionsForm &form, const std::string &key) {
    auto list = form.lists.find(key);
    if (list == form.lists.end())
        return form.value(key);
    std::string out;
    for (const auto &line : list->second)
        out += (out.empty() ? "" : "|") + line;
    return out;
}

// Several rows first switch on the control that enables the one being tested, as chkautoscan_timed
// does for spnAutoScanDelay, because a disabled control's value is not what is saved. The expected
// text follows the saved form exactly: "true" and "False" differ in case, and BounceMax reads "0"
// once its check box is cleared.
const RoundTrip kRoundTrips[] = {
    {"Groups", {{"rdbWrongCategoryIsError", "on"}}, "WrongCategory", "0"},
    {"Groups",
     {{"rdbWrongCategoryDoChange", "on"}, {"edtAlternativeCategory", "news"}},
     "AlternativeCategory",
     "news"},
    {"Groups", {{"edtdefaultcategory", "news"}}, "defaultcategory", "news"},
    {"Groups", {{"chkCanJoinMultiple", "false"}}, "MultipleCategorySupport", "False"},
    {"Scanning", {{"chkautoscan_startup", "true"}}, "AutoScanStartUp", "true"},
    {"Scanning", {{"chkautoscan_timed", "true"}, {"spnAutoScanDelay", "95"}}, "AutoScanDelayedTime", "95"},
    {"Scanning", {{"rdbMarkAsRead", "on"}}, "AfterProcess", "MarkRead"},
    {"Scanning", {{"rdbMoveProcessed", "on"}, {"edtMoveProcessed", "Mail//Done"}}, "AfterProcess", "Move"},
    {"Web Forms",
     {{"chkProcessWebForms", "true"}, {"edtWebFormSubject", "Site form"}},
     "WebFormSubject",
     "Site form"},
    {"Web Forms",
     {{"grdForms", "Mail:"}},
     "WebForms.ddt",
     "Action:|Mail:|Group:|Full Name:|First Name:|Surname:|Company:|Address:|City:|State:|Zip:|Country:"},
    {"Acknowledge", {{"chkSubAck", "true"}, {"edtSubAckSubject", "Welcome"}}, "AckSubject", "Welcome"},
    {"Acknowledge",
     {{"chkUnsuback", "true"}, {"memUnsubAck", "Bye\n%RESULT%"}},
     "UnSubAck.txt",
     "Bye|%RESULT%"},
    {"Acknowledge",
     {{"chkSubAck", "true"}, {"chkDontAckManualEntries", "false"}},
     "AckManualEntries",
     "true"},
    {"Sending Mail", {{"rdbmultiemail", "on"}, {"spnmaxsendcount", "40"}}, "MessageRecipientCount", "40"},
    {"Sending Mail", {{"rdbsingleemail", "on"}}, "MessageRecipientCount", "1"},
    {"Sending Mail", {{"defaulttoaddress", "list@example.org"}}, "DefaultToAddress", "list@example.org"},
    {"Sending Mail", {{"chkSendLog", "true"}}, "SendLog", "true"},
    {"User Sending",
     {{"chkUserSending", "true"}, {"edtUserSendingFolder", "Mail//Posts"}, {"rdbMLAll", "on"}},
     "ForwardToWhom",
     "All"},
    {"User Sending",
     {{"chkUserSending", "true"}, {"edtUserSendingFolder", "Mail//Posts"}, {"chkCheckUser", "true"}},
     "CheckUser",
     "true"},
    {"Signatures", {{"memOwnSignature", "-- \nThe list"}}, "Signature.txt", "-- |The list"},
    {"Signatures",
     {{"chkUserSending", "true"}, {"edtUserSendingFolder", "Mail//Posts"}, {"chkSigOnForward", "true"}},
     "SigOnForward",
     "true"},
    {"Exceptions", {{"chkExcept", "false"}}, "Except", "False"},
    {"Exceptions", {{"chkAddUnsubscribers", "true"}}, "AddUnsubscribers", "true"},
    {"Synonyms", {{"edtAddAddress", "join@example.org"}}, "AddAddress", "join@example.org"},
    {"Synonyms", {{"edtRemoveAddress", "leave@example.org"}}, "RemoveAddress", "leave@example.org"},
    {"Delivery Failure", {{"chkfailedmail", "true"}}, "FailedMail", "true"},
    {"Delivery Failure", {{"chkbouncemax", "true"}, {"spnbouncemax", "4"}}, "BounceMax", "4"},
    {"Delivery Failure", {{"chkbouncemax", "false"}}, "BounceMax", "0"},
    {"Delivery Failure", {{"chkRemoveOutofOffice", "true"}}, "RemoveOutofOffice", "true"},
    {"Other", {{"chkGuessSalutation", "false"}}, "GuessSalutation", "False"},
    {"Other", {{"chkLimitDBCache", "true"}, {"spncachesize", "600"}}, "DBCacheSize", "600"},
    {"Other", {{"chkMaintainLog", "false"}}, "MaintainLog", "False"},
    {"Other",
     {{"edtBackUpFile", "/tmp/list.csv"}, {"chknewBUfilename", "true"}},
     "BackUpFilename",
     "/tmp/list.csv"},
    {"Other", {{"chkBUOnEXit", "true"}}, "BackUpOnExit", "true"},
    {"Other", {{"chkStrictChangeDetection", "true"}}, "StrictChangeDetection", "true"},
};

TEST_F(OptionsDialogTest, EveryPageRoundTripsItsSettingsAndCancelKeepsThem) {
    // Each row runs twice, first cancelled and then accepted, against the settings the earlier
    // rows have already saved.
    for (const RoundTrip &r : kRoundTrips) {
        SCOPED_TRACE(std::string(r.page) + ": " + r.key);
        // Cancel first: nothing changes, in memory or on disk.
        const std::string before = valueOf(options::readOptions(app.settings), r.key);
        const std::string iniBefore = home.read("Config/Settings.ini");
        {
            auto d = open();
            for (const auto &[name, value] : r.controls)
                setControl(*d, name, value);
            d->BitBtn2->click();
        }
        // Cancel must leave both the in-memory value and the bytes of Settings.ini as they were.
        EXPECT_EQ(valueOf(options::readOptions(app.settings), r.key), before);
        EXPECT_EQ(home.read("Config/Settings.ini"), iniBefore);

        // Only the StrictChangeDetection row warns that a restart is needed, so only it expects
        // the box.
        if (r.key == "StrictChangeDetection")
            op.expect(
                BoxKind::Information, Buttons::Ok,
                "The changes to the database settings you have made will not take effect until you restart "
                "the application!",
                Answer::Ok);
        auto d = open();
        for (const auto &[name, value] : r.controls)
            setControl(*d, name, value);
        bool accepted = false;
        // The accepted signal is connected before the click, because OK emits it inside click().
        QObject::connect(d.get(), &QDialog::accepted, [&] { accepted = true; });
        d->BitBtn1->click();
        // ASSERT ends the whole test here, so one rejected row stops the rows after it.
        ASSERT_TRUE(accepted);
        op.verifyDone();
        // The saved value is read back through a fresh load from disk, as a restarted program
        // would see it.
        EXPECT_EQ(valueOf(reloaded(), r.key), r.expected);
        // Opened again, the dialog shows the value.
        EXPECT_EQ(valueOf(open()->form(), r.key), r.expected);
    }
}

// The dialog is left on the Other page to show that a failed validation switches back to the page
// that failed.
TEST_F(OptionsDialogTest, ValidationsKeepTheDialogOpenOnTheirPage) {
    auto d = open();
    bool accepted = false;
    QObject::connect(d.get(), &QDialog::accepted, [&] { accepted = true; });
    // User sending is turned on with no folder to scan, so OK shows the folder warning and stays
    // open.
    setControl(*d, "chkUserSending", "true");
    d->pages->setCurrentIndex(options::PageOther);
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have set the option to allow users to send messages to your list, but have not specified "
              "which folder to scan!",
              Answer::Ok);
    d->BitBtn1->click();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(d->pages->currentIndex(), options::PageUserSending);
    EXPECT_TRUE(d->findChild<QCheckBox *>("chkUserSending")->isChecked()); // the edits stay

    // Turning user sending off removes the first failure, so the web-form check without a subject
    // is the one that fires next.
    setControl(*d, "chkUserSending", "false");
    setControl(*d, "chkProcessWebForms", "true");
    setControl(*d, "edtWebFormSubject", "");
    op.expect(BoxKind::Information, Buttons::Ok, "You have selected the option to have ORV process web forms",
              Answer::Ok, true);
    d->BitBtn1->click();
    EXPECT_FALSE(accepted);
    op.verifyDone();
    // The refused OK did not apply any setting, so ProcessWebForms is still off in memory.
    EXPECT_FALSE(app.settings.ProcessWebForms);
}

TEST_F(OptionsDialogTest, EnablingRulesFollowTheControls) {
    // Send method 2 disables the SMTP settings button, and the method's name is shown in
    // edtSendMethod.
    app.settings.EmailMethod = 2;
    auto d = open();
    EXPECT_FALSE(d->findChild<QPushButton *>("btnSMTPSettings")->isEnabled());
    EXPECT_FALSE(d->findChild<QSpinBox *>("spnAutoScanDelay")->isEnabled());
    // Timed scanning enables its delay box; single-recipient sending disables the count box, and
    // multi-recipient sending enables it again.
    setControl(*d, "chkautoscan_timed", "true");
    EXPECT_TRUE(d->findChild<QSpinBox *>("spnAutoScanDelay")->isEnabled());
    setControl(*d, "rdbsingleemail", "on");
    EXPECT_FALSE(d->findChild<QSpinBox *>("spnmaxsendcount")->isEnabled());
    setControl(*d, "rdbmultiemail", "on");
    EXPECT_TRUE(d->findChild<QSpinBox *>("spnmaxsendcount")->isEnabled());
    EXPECT_EQ(d->findChild<QLineEdit *>("edtSendMethod")->text(), "Use OLE to send via Microsoft Outlook");
}

TEST_F(OptionsDialogTest, HelpOpensThePagesTopicAndSettingsOpensTheMethodsDialog) {
    QString page;
    auto saved = ui::openHelpPage;
    // openHelpPage is replaced by a recorder and restored straight after the click, before any
    // assertion can fail.
    ui::openHelpPage = [&](const QString &p) { page = p; };
    // Send method 3 enables btnSMTPSettings, which opens the SMTP settings dialog; the handler
    // rejects it after checking its type.
    app.settings.EmailMethod = 3;
    auto d = open();
    d->pages->setCurrentIndex(options::PageSynonyms);
    d->BitBtn3->click();
    ui::openHelpPage = saved;
    EXPECT_TRUE(page.endsWith("topic-310.html")) << page.toStdString();

    bool smtp = false;
    whenModal([&](QWidget *w) {
        smtp = qobject_cast<ui::TdlgSMTPSettings *>(w) != nullptr;
        static_cast<QDialog *>(w)->reject();
    });
    d->findChild<QPushButton *>("btnSMTPSettings")->click();
    EXPECT_TRUE(smtp);
}

TEST_F(OptionsDialogTest, AdvancedSettingsEnableTheirChoices) {
    app.settings.EmailSoftware = 5;
    app.settings.RetrieveMethod = 1;
    // With email software 5 both retrieve-method boxes and the Outlook group are disabled, but the
    // stored index 1 is still selected.
    ui::TdlgAdvancedSettings five(app);
    EXPECT_FALSE(five.cmbRetrieveMethod->isEnabled());
    EXPECT_FALSE(five.cmbContactRetrieveMethod->isEnabled());
    EXPECT_EQ(five.cmbRetrieveMethod->currentIndex(), 1); // the value is kept
    EXPECT_FALSE(five.grpOutlook->isEnabled());

    // With email software 1 the choices are enabled; retrieve index 0 enables the Outlook group,
    // and unticking staggered sending disables its delay.
    app.settings.EmailSoftware = 1;
    ui::TdlgAdvancedSettings one(app);
    EXPECT_TRUE(one.cmbRetrieveMethod->isEnabled());
    one.cmbRetrieveMethod->setCurrentIndex(0);
    EXPECT_TRUE(one.grpOutlook->isEnabled());
    one.chkStaggerSending->setChecked(false);
    EXPECT_FALSE(one.spnStaggerDelay->isEnabled());
}

// The folder box is filled and moving is chosen first, so it can be seen that choosing retrieve
// method 1 in the advanced settings replaces both.
TEST_F(OptionsDialogTest, DefaultInboxChosenInTheAdvancedSettingsTurnsTheFoldersIntoTheInbox) {
    app.settings.EmailSoftware = 1;
    app.settings.RetrieveMethod = 0;
    auto d = open();
    setControl(*d, "edtmaillistfolder", "Mail//Lists");
    setControl(*d, "rdbMoveProcessed", "on");
    whenModal([&](QWidget *w) {
        auto *advanced = qobject_cast<ui::TdlgAdvancedSettings *>(w);
        ASSERT_NE(advanced, nullptr);
        advanced->cmbRetrieveMethod->setCurrentIndex(1);
        EXPECT_FALSE(advanced->grpOutlook->isEnabled());
        advanced->btnOK->click();
    });
    d->findChild<QPushButton *>("btnAdvanced")->click();
    // OK in the advanced dialog writes the retrieve method to app.settings, and the options dialog
    // then shows the inbox in both folder boxes, falls back to deleting, and disables moving.
    EXPECT_EQ(app.settings.RetrieveMethod, 1);
    EXPECT_EQ(d->findChild<QLineEdit *>("edtmaillistfolder")->text(), "Default Folder (Inbox)");
    EXPECT_EQ(d->findChild<QLineEdit *>("edtUserSendingFolder")->text(), "Default Folder (Inbox)");
    EXPECT_TRUE(d->findChild<QRadioButton *>("rdbDelete")->isChecked());
    EXPECT_FALSE(d->findChild<QRadioButton *>("rdbMoveProcessed")->isEnabled());
}

// Every control a person can use is named for assistive technology: its own accessible name, a
// label that is its buddy, or (a button) its caption.
std::vector<std::string> unnamedControls(QWidget &dialog) {
    // Labels are scanned first so that a control named through a label's buddy counts as named.
    std::vector<std::string> out;
    QSet<QWidget *> buddies;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->buddy())
            buddies.insert(l->buddy());
    // Only line edits, spin boxes, combo boxes, item views, plain-text edits and buttons are
    // checked; other widgets are skipped.
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QSpinBox *>(w) ||
                           qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                           qobject_cast<QPlainTextEdit *>(w);
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!input && !button)
            continue;
        bool inner = false; // a part of another control (a header, a drop-down's list)
        // Going up the parents as far as the dialog skips widgets that belong to another control,
        // such as a spin box's own line edit or a table's header views.
        for (QObject *up = w->parent(); up && up != &dialog && !inner; up = up->parent())
            inner = qobject_cast<QSpinBox *>(up) || qobject_cast<QComboBox *>(up) ||
                    qobject_cast<QAbstractItemView *>(up);
        if (inner)
            continue;
        if (!w->accessibleName().isEmpty() || buddies.contains(w) || (button && !button->text().isEmpty()))
            continue;
        // Each entry names the control and its class, so a failure lists exactly what is missing a
        // name.
        out.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() + ")");
    }
    return out;
}

// All five dialogs are built and compared against an empty list, so a failure prints the unnamed
// controls of the dialog concerned.
TEST_F(OptionsDialogTest, EveryControlHasAnAccessibleName) {
    auto options = open();
    ui::TdlgAdvancedSettings advanced(app);
    ui::TdlgSMTPSettings smtp(app.settings, op);
    ui::TdlgSMTPServerSettings relay(app.settings, op);
    ui::TdlgProfiles profiles(app.settings);
    for (QWidget *d : std::initializer_list<QWidget *>{options.get(), &advanced, &smtp, &relay, &profiles})
        EXPECT_EQ(unnamedControls(*d), std::vector<std::string>{}) << d->objectName().toStdString();
}

TEST_F(OptionsDialogTest, SpecifyEmailSoftwareRunsTheSetupWizardThenShowsItsChoice) {
    app.settings.RetrieveMethod = 0;
    auto d = open();
    setControl(*d, "edtmaillistfolder", "Mail//Lists");
    int runs = 0;
    // The wizard callback switches to email software 5 and retrieve method 1; the counter shows
    // that the button runs it exactly once.
    app.settings.SetUpWizard.add([&] {
        ++runs;
        app.settings.SetEmailSoftware(5);
        app.settings.SetRetrieveMethod(1);
    });
    d->findChild<QPushButton *>("btnEmailSoftware")->click();
    EXPECT_EQ(runs, 1);
    // After the wizard the dialog re-reads the method, so the folder box now shows the inbox.
    EXPECT_EQ(d->findChild<QLineEdit *>("edtmaillistfolder")->text(), "Default Folder (Inbox)");
}

TEST_F(OptionsDialogTest, FolderChoosersFillTheirBoxesOrSayOnlyTheInboxCanBeRead) {
    app.settings.RetrieveMethod = 0;
    auto d = open();
    std::vector<std::string> prompts;
    // chooseFolder is replaced by a stub that records each prompt and always returns
    // "Mail//Lists".
    d->chooseFolder = [&](const std::string &prompt) {
        prompts.push_back(prompt);
        return std::optional<std::string>("Mail//Lists");
    };
    d->findChild<QPushButton *>("btnmaillistfolder")->click();
    // This click is on a disabled button, so it adds no prompt; the count of 2 below proves it.
    d->findChild<QPushButton *>("btnMoveProcessed")->click(); // disabled until moving is chosen
    setControl(*d, "rdbMoveProcessed", "on");
    d->findChild<QPushButton *>("btnMoveProcessed")->click();
    EXPECT_EQ(d->findChild<QLineEdit *>("edtmaillistfolder")->text(), "Mail//Lists");
    EXPECT_EQ(d->findChild<QLineEdit *>("edtMoveProcessed")->text(), "Mail//Lists");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1],
              "Please select the mail store folder where ORV should move messages after processing");

    // The retrieve method is changed after the dialog is open, so the button reads it when clicked
    // and shows the message instead of prompting.
    app.settings.RetrieveMethod = 1;
    op.expect(
        BoxKind::Information, Buttons::Ok,
        "You are not using the mail store integration option, so only the default folder can be scanned.",
        Answer::Ok);
    d->findChild<QPushButton *>("btnmaillistfolder")->click();
    op.verifyDone();
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(OptionsDialogTest, TheCommandLinesChangesAreWhatTheDialogShowsNext) {
    // The command line runs as a separate process and writes the setting to disk; the dialog
    // opened after it shows the new value.
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "WebFormSubject", "Set by cron"}).exitCode, 0);
    auto d = open();
    EXPECT_EQ(d->findChild<QLineEdit *>("edtWebFormSubject")->text(), "Set by cron");
}

TEST_F(OptionsDialogTest, BlockedListEditedWhileAnotherProgramAddsALineKeepsBoth) {
    // With AddUnsubscribers saved, the command line's remove also adds the address to the blocked
    // list on disk.
    app.settings.AddUnsubscribers = true; // the command line's removal then blocks the address
    ASSERT_TRUE(app.saveSettings());
    auto d = open();
    whenModal([&](QWidget *w) {
        auto *editor = qobject_cast<ui::Tdlgeditentries *>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Edit Entries");
        editor->memEntries->appendPlainText("Mine@Example.com");
        // Meanwhile another program blocks an address of its own.
        CliResult other = runOrvantis(home.path(), {"remove", "theirs@example.org"});
        EXPECT_EQ(other.exitCode, 0) << other.err;
        editor->btnOK->click();
    });
    // Changing the blocked list asks whether to scan now; No keeps the test from scanning.
    op.expect(
        BoxKind::Confirmation, Buttons::YesNo,
        "You have changed your blocked addresses list.  Do you want to scan your list now to ensure these "
        "addresses do not exist?",
        Answer::No);
    d->findChild<QPushButton *>("btnneverjoin")->click();
    EXPECT_EQ(d->findChild<QListWidget *>("lbxneversubscribe")->count(), 2); // the default and ours
    d->BitBtn1->click();
    op.verifyDone();
    // After OK, Never.txt holds the default line, the address typed here (stored in lower case)
    // and the one the other program added.
    const std::vector<std::string> never = home.lines("Config/Never.txt");
    for (const char *a : {"mine@example.com", "theirs@example.org", "nobody@never-subscribe.invalid"})
        EXPECT_NE(std::find(never.begin(), never.end(), a), never.end()) << a;
}

TEST_F(OptionsDialogTest, OpenedFromTheViewMenu) {
    bool shown = false;
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::Tdlgoptions *>(w);
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(d->windowTitle(), "Options");
        // The options dialog opened from the View menu action has 11 pages, and Cancel closes it.
        EXPECT_EQ(d->pages->count(), 11);
        d->BitBtn2->click();
    });
    frmmain->findChild<QAction *>("Options1Click")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(OptionsDialogTest, SmtpTestReportsEachStepAgainstTheTestServer) {
    // The test server requires STARTTLS and accepts only the user "sender" with the password
    // "right-one".
    SinkOptions o;
    o.security = SinkOptions::StartTls;
    o.user = "sender";
    o.password = "right-one";
    SmtpSink sink(o);
    ui::TdlgSMTPSettings d(app.settings, op);
    d.edtSMTPHost->setText("127.0.0.1");
    d.edtSMTPPort->setText(QString::number(sink.port()));
    d.cmbSMTPSecurity->setCurrentIndex(1); // STARTTLS required
    d.edtSMTPCAFile->setText(QString::fromStdString(sink.certificatePath()));
    d.chkSMTPAuthentication->setChecked(true);
    d.edtSMTPID->setText("sender");
    // The wrong password makes btnTestClick report failure, and the warning box's text names the
    // refusal.
    d.edtSMTPPassword->setText("wrong-one");
    op.expect(BoxKind::Warning, Buttons::Ok, "SMTP test of 127.0.0.1:", Answer::Ok, true);
    EXPECT_FALSE(d.btnTestClick().ok);
    EXPECT_NE(op.boxes().back().text.find("The server refused the user name or password"), std::string::npos);

    d.edtSMTPPassword->setText("right-one");
    op.expect(BoxKind::Information, Buttons::Ok, "SMTP test of 127.0.0.1:", Answer::Ok, true);
    // With the right password the test passes without sending mail, so the sink still counts no
    // messages.
    d.btnTest->click();
    EXPECT_NE(op.boxes().back().text.find("The SMTP settings work. No mail was sent."), std::string::npos);
    EXPECT_EQ(sink.messageCount(), 0u);

    // OK keeps the values, the password in the secret store only.
    d.edtSMTPEmail->setText("list@example.org");
    // OK saves the settings; the password must not appear in Settings.ini, yet a fresh load still
    // finds it.
    d.btnOK->click();
    op.verifyDone();
    EXPECT_EQ(app.settings.SMTPSecurity, core::MailStoreSecurity::StartTls);
    EXPECT_EQ(home.read("Config/Settings.ini").find("right-one"), std::string::npos);
    core::Settings fresh(home.path(), home.path() + "Config/");
    fresh.askSiteReminder = false;
    ASSERT_TRUE(fresh.Loadentries(op));
    EXPECT_EQ(fresh.SMTPHost, "127.0.0.1");
    EXPECT_EQ(fresh.SmtpPassword, "right-one");
}

TEST_F(OptionsDialogTest, MailStoreTestOnTheImapServerThenKeptByTheAdvancedSettings) {
    // A message delivered to "Lists" makes that folder exist, and the store test's report names it
    // as Mail//Lists.
    Dovecot imap;
    imap.deliver("Lists", "From: a@example.com\r\nSubject: join\r\n\r\nhi\r\n");
    app.settings.EmailSoftware = 1;
    ui::TdlgAdvancedSettings d(app);
    ui::MailStorePanel &p = *d.pnlMailStore;
    p.rdbImap->setChecked(true);
    p.edtImapHost->setText("127.0.0.1");
    p.cmbImapSecurity->setCurrentIndex(1);
    p.spnImapPort->setValue(imap.port());
    p.edtImapUser->setText(Dovecot::user());
    p.edtImapPassword->setText(Dovecot::password());
    p.edtImapCAFile->setText(QString::fromStdString(imap.caFile()));
    op.expect(BoxKind::Information, Buttons::Ok, "The mail store was opened.", Answer::Ok, true);
    p.btnTestStore->click();
    EXPECT_NE(op.boxes().back().text.find("Mail//Lists"), std::string::npos) << op.boxes().back().text;

    // Clearing the host makes OK refuse with a message, and the store type stays Maildir in
    // memory.
    p.edtImapHost->clear();
    op.expect(BoxKind::Information, Buttons::Ok, "Please specify the IMAP server.", Answer::Ok);
    d.btnOK->click();
    EXPECT_EQ(app.settings.MailStore.Type, core::MailStoreType::Maildir); // refused: nothing kept

    // With the host restored OK succeeds: the type and port are kept, the host is written to
    // Settings.ini, and the password is not.
    p.edtImapHost->setText("127.0.0.1");
    d.btnOK->click();
    op.verifyDone();
    EXPECT_EQ(app.settings.MailStore.Type, core::MailStoreType::Imap);
    EXPECT_EQ(app.settings.MailStore.Port, imap.port());
    const std::string ini = home.read("Config/Settings.ini");
    EXPECT_NE(ini.find("Host=127.0.0.1"), std::string::npos);
    EXPECT_EQ(ini.find(Dovecot::password()), std::string::npos);
}

} // namespace
} // namespace orv::test
