// The "Message Recipients" dialog: its three modes with their controls and estimated counts (counted
// off the window's thread), the extra To and CC addresses with their rules, loading a list, and the
// choice it hands back.
#include "app/application.h"
#include "support/cli_runner.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/outgoing/tdlg_add_recip.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>

namespace orv::test {
namespace {

// Each test gets a fresh home holding five entries in two groups, news with three and staff with
// two, imported by the command-line program before the application opens them; every count
// expected below rests on these two files.
class AddRecip : public ::testing::Test {
protected:
    TempDir home;
    ScriptedOperator op;
    // Held by pointer so the application is built only in SetUp, after the imports have written
    // the list it opens.
    std::unique_ptr<app::Application> app;

    void SetUp() override {
        std::ofstream(home.file("news.txt")) << "a@example.com\nb@example.com\nc@example.com\n";
        std::ofstream(home.file("staff.txt")) << "s@example.com\nt@example.com\n";
        // An import that exits with anything but 0 stops SetUp, and gtest then skips the test
        // body.
        for (const char *group : {"news", "staff"})
            ASSERT_EQ(runOrvantis(home.path(), {"--yes", "import", home.file(std::string(group) + ".txt"),
                                                "--group", group})
                          .exitCode,
                      0);
        app = std::make_unique<app::Application>(op, home.path());
        // Opening must report Opened, or none of the estimates below could match.
        ASSERT_EQ(app->openEntries(), app::Application::ListOpened::Opened);
    }
    // The next estimate the dialog shows.
    static std::int64_t nextCount(ui::TdlgAddRecip &dialog) {
        // An estimate already shown is returned at once; otherwise the spy waits up to ten seconds
        // for the dialog's counted signal.
        if (dialog.estimate())
            return *dialog.estimate();
        QSignalSpy spy(&dialog, &ui::TdlgAddRecip::counted);
        EXPECT_TRUE(spy.wait(10000));
        // A wait that ends with no estimate gives -1, which no expected count equals, so the test
        // fails instead of hanging.
        return dialog.estimate().value_or(-1);
    }
};

TEST_F(AddRecip, EachModeCountsItsRecipientsAndEnablesItsControls) {
    app::RecipientChoice choice;
    ui::TdlgAddRecip dialog(*app, choice);
    EXPECT_EQ(dialog.windowTitle(), "Message Recipients");
    // No selection in the list view: every entry, the selection not offered.
    EXPECT_TRUE(dialog.rdball->isChecked());
    EXPECT_FALSE(dialog.rdbCurrentSelection->isEnabled());
    // All five entries, three in news and two in staff.
    EXPECT_EQ(nextCount(dialog), 5);
    // Five recipients at 250 per e-mail fit into a single e-mail.
    EXPECT_EQ(dialog.lblcount->text(), "Estimated: 5 Recipients,  250 Recip. per E-mail,  1 E-mails");
    for (QWidget *w : std::initializer_list<QWidget *>{
             dialog.memCustom, dialog.btnPasteRecip, dialog.btnLoadRecip, dialog.chkvalidity, dialog.btnScan})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // The list view shows a group: the selection is offered under its name, chosen, and counts that
    // group.
    dialog.setSelection({core::TabGroups, "Category = 'staff'", "Contacts from Selected Groups"});
    // setSelection both enables the selection button and checks it, so the estimate is redone for
    // that group alone.
    EXPECT_TRUE(dialog.rdbCurrentSelection->isEnabled());
    EXPECT_TRUE(dialog.rdbCurrentSelection->isChecked());
    EXPECT_EQ(dialog.rdbCurrentSelection->text(), "Contacts from Selected Groups");
    // With one recipient per e-mail, the two staff entries need two e-mails, as the label below
    // shows.
    dialog.setRecipientsPerEmail(1);
    EXPECT_EQ(nextCount(dialog), 2);
    // The choice object follows the dialog while it is open, not only when it closes.
    EXPECT_EQ(choice.mode, outgoing::RecipientMode::CurrentSelection);
    EXPECT_EQ(dialog.lblcount->text(), "Estimated: 2 Recipients,  1 Recip. per E-mail,  2 E-mails");

    // Manual: the lines typed are counted as they change.
    dialog.rdbManual->click();
    EXPECT_TRUE(dialog.memCustom->isEnabled());
    EXPECT_TRUE(dialog.chkvalidity->isChecked());
    // The count of 3 includes the line that is not an address, while the validity box is still
    // checked.
    dialog.memCustom->setPlainText("x@example.org\n\"Smith, John\" <j@example.org>\nnot an address\n");
    EXPECT_EQ(nextCount(dialog), 3);
    EXPECT_EQ(choice.mode, outgoing::RecipientMode::Manual);
    dialog.chkvalidity->setChecked(false);
    // Closing stores the lines as typed: the quoted name keeps its comma, and the trailing newline
    // adds no empty line.
    dialog.btnClose->click();
    EXPECT_EQ(choice.manualLines, (std::vector<std::string>{
                                      "x@example.org", "\"Smith, John\" <j@example.org>", "not an address"}));
    EXPECT_FALSE(choice.ignoreInvalid);

    // Opened again, the dialog shows the choice as it was left.
    ui::TdlgAddRecip again(*app, choice);
    EXPECT_TRUE(again.rdbManual->isChecked());
    EXPECT_FALSE(again.chkvalidity->isChecked());
    // The second dialog recounts the same three manual lines from the choice it was given.
    EXPECT_EQ(nextCount(again), 3);
}

TEST_F(AddRecip, ExtraAddressesFollowTheRules) {
    app::RecipientChoice choice;
    ui::TdlgAddRecip dialog(*app, choice);
    op.expect(BoxKind::Information, Buttons::Ok, "Please enter the e-mail address that you want to add.",
              Answer::Ok);
    // The first click, with the To field still empty, brings the message expected above.
    dialog.btnToAdd->click();
    dialog.edtTo->setText("boss@example.org");
    dialog.btnToAdd->click();
    dialog.edtCC->setText("archive@example.org");
    dialog.btnCCAdd->click();
    // A successful add empties the field and puts the address both in the list box and in the
    // choice.
    EXPECT_TRUE(dialog.edtTo->text().isEmpty());
    ASSERT_EQ(dialog.lbxTo->count(), 1);
    EXPECT_EQ(choice.to, std::vector<std::string>{"boss@example.org"});
    EXPECT_EQ(choice.cc, std::vector<std::string>{"archive@example.org"});
    // One recipient per e-mail: To is refused with the reason, the text stays.
    app->settings.MessageRecipientCount = 1;
    // The refusal comes before anything is added, so the field keeps the text typed.
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have selected the option to send a separate e-mail to each user.", Answer::Ok, true);
    dialog.edtTo->setText("second@example.org");
    dialog.btnToAdd->click();
    EXPECT_EQ(dialog.edtTo->text(), "second@example.org");
    // The relay method takes no extra address.
    app->settings.EmailMethod = 4;
    // With this delivery method the CC add is refused too, and the CC list keeps its one address
    // for the removal below.
    op.expect(BoxKind::Information, Buttons::Ok,
              "Extra addresses cannot be added when using the SMTP Server delivery option.", Answer::Ok);
    dialog.edtCC->setText("more@example.org");
    dialog.btnCCAdd->click();
    // Remove takes the selected address out; with none selected it beeps.
    dialog.lbxCC->setCurrentRow(0);
    dialog.btnCCRemove->click();
    EXPECT_TRUE(choice.cc.empty());
    // The second Remove finds no row selected in the now empty list, which must beep exactly once.
    const int beeps = op.beeps;
    dialog.btnCCRemove->click();
    EXPECT_EQ(op.beeps, beeps + 1);
    // Every message expected in this test must have appeared by now.
    op.verifyDone();
}

TEST_F(AddRecip, LoadFromFileReplacesTheListAndAMissingFileSaysLoadError) {
    app::RecipientChoice choice;
    // Manual mode is set before construction so the dialog opens with its text box and load button
    // in use.
    choice.mode = outgoing::RecipientMode::Manual;
    ui::TdlgAddRecip dialog(*app, choice);
    // The file ends its lines with CR LF; the loaded text keeps only LF and replaces the old line.
    std::ofstream(home.file("more.csv")) << "one@example.org\r\ntwo@example.org\r\n";
    dialog.memCustom->setPlainText("old@example.org");
    dialog.chooseFile = [&] { return QString::fromStdString(home.file("more.csv")); };
    dialog.btnLoadRecipClick();
    EXPECT_EQ(dialog.memCustom->toPlainText(), "one@example.org\ntwo@example.org\n");
    EXPECT_EQ(nextCount(dialog), 2);
    dialog.chooseFile = [&] { return QString::fromStdString(home.file("missing.txt")); };
    // A missing file brings a warning and leaves the text already loaded as it was.
    op.expect(BoxKind::Warning, Buttons::Ok, "Load Error", Answer::Ok);
    dialog.btnLoadRecipClick();
    EXPECT_EQ(dialog.memCustom->toPlainText(), "one@example.org\ntwo@example.org\n");
    op.verifyDone();
}

TEST_F(AddRecip, PasteTakesTheClipboardsTextAndSaysSoWhenItHasNone) {
    app::RecipientChoice choice;
    choice.mode = outgoing::RecipientMode::Manual;
    ui::TdlgAddRecip dialog(*app, choice);
    // The clipboard's text replaces the text box's contents and is counted like typed lines.
    QApplication::clipboard()->setText("p@example.org\nq@example.org\n");
    dialog.btnPasteRecipClick();
    EXPECT_EQ(dialog.memCustom->toPlainText(), "p@example.org\nq@example.org\n");
    EXPECT_EQ(nextCount(dialog), 2);
    // An empty clipboard is refused with a message instead of clearing the text box.
    QApplication::clipboard()->clear();
    op.expect(BoxKind::Information, Buttons::Ok, "Clipboard does not contain text!", Answer::Ok);
    dialog.btnPasteRecipClick();
    op.verifyDone();
}

TEST_F(AddRecip, EveryControlHasAnAccessibleNameOrItsOwnText) {
    app::RecipientChoice choice;
    ui::TdlgAddRecip dialog(*app, choice);
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Widgets that take no focus (Qt::NoFocus is 0) and Qt's own children named with "qt_" are
        // skipped.
        if (!w->focusPolicy() || w->objectName().startsWith("qt_"))
            continue;
        // Widgets without a text or title property give an empty string here, so only the
        // accessible name can name them.
        const bool named = !w->accessibleName().isEmpty() || !w->property("text").toString().isEmpty() ||
                           !w->property("title").toString().isEmpty();
        bool buddied = false;
        // Otherwise a label whose buddy is the widget counts as its name.
        for (QLabel *l : dialog.findChildren<QLabel *>())
            buddied = buddied || l->buddy() == w;
        EXPECT_TRUE(named || buddied) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

} // namespace
} // namespace orv::test
