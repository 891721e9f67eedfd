// The send run's windows on the desktop, driven through the send use case with the desktop's operator
// against the SMTP sink: progress with Cancel and its question, the resume from the menu, the stagger
// countdown's buttons, the error dialog on a refused recipient with the recipients viewer (rows deleted
// and inserted, the unsent list saved), the method chooser.
#include "app/application.h"
#include "app/send_message.h"
#include "core/progress.h"
#include "listdb/sql.h"
#include "modal_driver.h"
#include "support/cli_runner.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "ui/core/qt_operator.h"
#include "ui/core/tdlg_progress.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/outgoing/tdlg_send_error.h"
#include "ui/outgoing/tdlg_send_method.h"
#include "ui/outgoing/tdlg_sent_recipients.h"
#include "ui/outgoing/tdlg_stagger.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace orv::test {
namespace {

// One box after another: each answered once it shows, the next awaited after it.
struct BoxAnswer {
    QMessageBox::StandardButton press;
    std::string textStart; // the box's text must start with this
};
// Arms a handler for the first expected box only. Once that box is answered, the handler re-arms
// itself with the rest, so the boxes must appear in the listed order. An empty list arms nothing.
// The answers are captured by value in a mutable lambda, so each erase shortens that handler's own
// copy.
void answerBoxes(std::vector<BoxAnswer> answers, std::vector<std::string> *seen = nullptr) {
    if (answers.empty())
        return;
    whenModal([answers, seen](QWidget *w) mutable {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << w->metaObject()->className();
        const std::string text = box->text().toStdString();
        if (seen)
            seen->push_back(text);
        // Checks that the text starts with the prefix, because rfind with position 0 can only
        // match at index 0. For example, the text "Are you sure you want to cancel processing?"
        // with the prefix "Are you sure" gives 0; any mismatch gives npos and fails.
        EXPECT_EQ(text.rfind(answers.front().textStart, 0), 0u) << text;
        // button() gives null when the box lacks that standard button; the ASSERT then leaves the
        // handler without clicking or arming the next answer.
        QAbstractButton *b = box->button(answers.front().press);
        ASSERT_NE(b, nullptr) << text;
        b->click();
        // The front answer is dropped before recursing, so the next handler waits for the
        // following box.
        answers.erase(answers.begin());
        answerBoxes(answers, seen);
    });
}

// A home whose list holds the addresses, with SMTP to the sink; the application on the desktop's
// operator.
class SendWindows : public ::testing::Test {
protected:
    TempDir home;
    // Each setting is written through the command line before the list is imported into group
    // "news". An ASSERT failure returns from here early and leaves the home half prepared.
    void prepare(const SmtpSink &sink, const std::vector<std::string> &addresses,
                 std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> config = {{"SMTPEmail", "owner@example.org"},
                                                     {"SMTPHost", "127.0.0.1"},
                                                     {"SMTPPort", std::to_string(sink.port())},
                                                     {"Check4InternetConnection", "false"},
                                                     {"EmailMethod", "3"},
                                                     {"MessageRecipientCount", "1"}};
        // Extra keys replace the defaults of the same name, e.g. StaggerDelay is added and
        // EmailMethod could be overridden.
        for (const auto &[k, v] : extra)
            config[k] = v;
        for (const auto &[k, v] : config)
            ASSERT_EQ(runOrvantis(home.path(), {"config", "set", k, v}).exitCode, 0) << k;
        std::ofstream list(home.file("list.txt"));
        for (const auto &a : addresses)
            list << a << "\n";
        list.close();
        ASSERT_EQ(
            runOrvantis(home.path(), {"--yes", "import", home.file("list.txt"), "--group", "news"}).exitCode,
            0);
    }
    // A draft sent to every recipient of the list, which prepare fills with the given addresses.
    static app::SendRequest news() {
        app::SendRequest r;
        r.draft.subject = "News";
        r.draft.editorText = "The news.\n";
        r.recipients.mode = outgoing::RecipientMode::All;
        return r;
    }
    // Counts each RCPT TO address over all messages the sink took, so a count of 2 would show an
    // address mailed twice.
    static std::map<std::string, int> received(const SmtpSink &sink) {
        std::map<std::string, int> seen;
        for (const auto &m : sink.messages())
            for (const auto &a : m.rcptTo)
                ++seen[a];
        return seen;
    }
};

const std::vector<std::string> kFive = {"a@example.com", "b@example.com", "c@example.com", "d@example.com",
                                        "e@example.com"};

TEST_F(SendWindows, CancelledInTheProgressWindowThenResumedFromTheMenu) {
    SmtpSink sink;
    prepare(sink, kFive);
    ui::QtOperator op;
    app::Application app(op, home.path());
    ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);

    // The progress window shows each recipient; at the third, Cancel is pressed with the mouse.
    bool pressed = false;
    // A zero-interval timer fires on every pass of the event loop, so it only runs while
    // sendMessage keeps processing events.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ui::TdlgProgress *w = op.progressWindow();
        // The window may not exist yet, and the guard keeps Cancel to a single press even though
        // the timer keeps firing.
        if (pressed || !w || !w->lblMessage->text().contains("c@example.com"))
            return;
        pressed = true;
        EXPECT_TRUE(w->btnCancel->isVisible());
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
    });
    watch.start();
    std::vector<std::string> seen;
    // Armed before sending. The cancel question is confirmed first, and then the summary must
    // report 2 of 5, because a and b left before Cancel was pressed at c.
    answerBoxes(
        {{QMessageBox::Yes, "Are you sure you want to cancel processing?"},
         {QMessageBox::Ok, "Your e-mails to 2 of 5 recipients have been sent via your ISP's SMTP server."}},
        &seen);
    app::SendResult r = app::sendMessage(app, news());
    watch.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.counts.sent, 2);
    // Exactly two messages reached the sink, matching the summary and r.counts.sent.
    ASSERT_EQ(sink.messageCount(), 2u);
    // The mail log holds the sending, written before the first e-mail left.
    EXPECT_EQ(listdb::queryInt(app.db.handle(), "SELECT count(*) FROM maillog WHERE Subject = 'News' AND "
                                                "RecipientCount = 5"),
              1);

    // The menu's resume sends to the three left, and says so.
    ui::Tfrmmain frmmain(app, &op);
    // The resume summary counts all 5 recipients, the 2 sent before the cancel included.
    answerBoxes(
        {{QMessageBox::Ok, "Your e-mails to 5 recipients have been sent via your ISP's SMTP server."}});
    frmmain.findChild<QAction *>("ResumeSending1Click")->trigger();
    // Waits for 5 messages in total: the 2 from the first run plus the 3 the resume sends.
    ASSERT_TRUE(sink.waitForMessages(5));
    const auto got = received(sink);
    EXPECT_EQ(got.size(), 5u);
    // Each address appears once, so the resume skipped a and b rather than resending them.
    for (const auto &[address, n] : got)
        EXPECT_EQ(n, 1) << address;
    // Nothing is left to resume.
    answerBoxes({{QMessageBox::Ok, "There is no interrupted sending to resume."}});
    // A second resume finds nothing interrupted and only shows the box armed just above.
    frmmain.findChild<QAction *>("ResumeSending1Click")->trigger();
}

TEST_F(SendWindows, CancelIsPressedWithTheMouseOverTheDisabledModalWindowThatStartedTheWork) {
    ui::QtOperator op;
    core::Progress progress(op);
    QDialog sendDialog;
    bool cancelled = false;
    // Runs once sendDialog.exec() shows the dialog, so the whole progress sequence happens inside
    // its modal loop.
    whenModal([&](QWidget *w) {
        ASSERT_EQ(w, &sendDialog);
        sendDialog.setEnabled(false); // as while it sends
        progress.showprogress(true, 1, 10, "Sending e-mail to a@example.com", true, true);
        ui::TdlgProgress *p = op.progressWindow();
        ASSERT_NE(p, nullptr);
        // On a display the modal window blocks every other window but its own (offscreen does not).
        EXPECT_EQ(p->parentWidget(), &sendDialog);
        EXPECT_TRUE(p->btnCancel->isEnabled());
        QTest::mouseClick(p->btnCancel, Qt::LeftButton);
        // The cancel question is answered Yes here, and that confirmation is what the following
        // showprogress and ProgressCancelled are expected to reflect.
        answerBoxes({{QMessageBox::Yes, "Are you sure you want to cancel processing?"}});
        progress.showprogress(true, 2, 10, "Sending e-mail to b@example.com", true, true);
        cancelled = progress.ProgressCancelled();
        progress.hideprogress();
        sendDialog.setEnabled(true);
        // Rejecting ends exec() so the test can check the flag afterwards.
        sendDialog.reject();
    });
    sendDialog.exec();
    EXPECT_TRUE(cancelled);
}

TEST_F(SendWindows, TheWindowKeepsHandlingEventsWhileTheServerIsSilent) {
    SinkOptions o;
    o.security = SinkOptions::Silent;
    SmtpSink silent(o);
    prepare(silent, {"a@example.com"});
    ui::QtOperator op;
    app::Application app(op, home.path());
    ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
    // With the sink never greeting, this timeout makes the client give up after one wait, which
    // then yields the connection error box.
    app.mailSend().smtpResponseTimeout = 1;
    // A timer of the window's stands for its painting and its buttons: it must keep firing while
    // the client waits a second for the greeting.
    int ticks = 0;
    QTimer tick;
    // At 20 ms a tick, at least 10 ticks means the loop kept handling events for roughly 200 ms or
    // more of the wait.
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    answerBoxes({{QMessageBox::Ok, "An error was encountered connecting to your SMTP Server: "}});
    const app::SendResult r = app::sendMessage(app, news());
    tick.stop();
    EXPECT_FALSE(r.ok);
    EXPECT_GE(ticks, 10);
}

TEST_F(SendWindows, StaggerCountdownAnswersEachButtonAndEndsByItself) {
    ui::QtOperator op;
    struct Case {
        // Escape is expected to give the same answer as Skip.
        const char *button; // null: Escape
        core::StaggerAnswer expected;
    };
    for (const Case &c :
         {Case{"btnSkip", core::StaggerAnswer::SkipThis}, Case{"btnSkipAll", core::StaggerAnswer::SkipAll},
          Case{"btnCancel", core::StaggerAnswer::Cancel}, Case{nullptr, core::StaggerAnswer::SkipThis}}) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        whenModal([&c](QWidget *w) {
            auto *d = qobject_cast<ui::TdlgStagger *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Send Delay");
            // The label starts at the count passed to staggerDialog, here 30.
            EXPECT_EQ(d->lblSeconds->text(), "30");
            if (c.button)
                d->findChild<QPushButton *>(c.button)->click();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_EQ(op.staggerDialog(30), c.expected);
    }
    // Left alone, a countdown of 0 ends by itself a second later.
    EXPECT_EQ(op.staggerDialog(0), core::StaggerAnswer::Elapsed);
}

TEST_F(SendWindows, SkipAllDelaysOnTheFirstPauseLeavesNoOtherPause) {
    SmtpSink sink;
    // A five-second stagger between e-mails; three recipients would give two pauses unless
    // skipped.
    prepare(sink, {"a@example.com", "b@example.com", "c@example.com"}, {{"StaggerDelay", "5"}});
    ui::QtOperator op;
    app::Application app(op, home.path());
    ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
    int pauses = 0;
    // The first modal window is the pause before the second e-mail; the next is the summary.
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgStagger *>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        ++pauses;
        EXPECT_EQ(d->lblSeconds->text(), "5");
        // The first pause comes after one message has already reached the sink.
        EXPECT_EQ(sink.messageCount(), 1u);
        d->btnSkipAll->click();
        // The summary is armed from inside the pause, so it is the next modal expected; any second
        // pause would fail the cast check above.
        answerBoxes({{QMessageBox::Ok, "Your e-mails to 3 recipients have been sent"}});
    });
    app::SendResult r = app::sendMessage(app, news());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(received(sink).size(), 3u);
}

TEST_F(SendWindows, ARefusedRecipientShowsTheErrorDialogWhoseViewerEditsTheListAndSavesTheUnsent) {
    SinkOptions o;
    // The sink answers b's RCPT with a refusal, which the error dialog must show as 550.
    o.refuse = {"b@example.com"};
    SmtpSink sink(o);
    prepare(sink, kFive);
    ui::QtOperator op;
    app::Application app(op, home.path());
    ASSERT_EQ(app.openEntries(), app::Application::ListOpened::Opened);
    const std::string unsent = home.file("unsent.txt");
    int errors = 0;
    bool viewed = false;
    std::vector<std::string> seen;
    // The error dialog of b: "Show Recipients" first; the viewer deletes e (asked) and inserts f, then
    // saves the unsent list; back in the error dialog no further errors are wanted.
    whenModal([&](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgSendError *>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        ++errors;
        EXPECT_EQ(d->windowTitle(), "Sending Error");
        EXPECT_NE(d->lblError->text().indexOf("550"), -1) << d->lblError->text().toStdString();
        EXPECT_TRUE(d->btnShowRecipients->isVisible());
        // The viewer's handler is armed before the click that opens it.
        whenModal(
            [&](QWidget *v) {
                auto *viewer = qobject_cast<ui::TdlgSentRecipients *>(v);
                ASSERT_NE(viewer, nullptr) << v->metaObject()->className();
                viewed = true;
                QTableWidget *grid = viewer->grdRecipients;
                ASSERT_EQ(grid->rowCount(), 5);
                EXPECT_EQ(grid->item(0, 0)->text(), "a@example.com");
                // Column 2 is checked for a, which was sent, and unchecked for b, which was
                // refused.
                EXPECT_EQ(grid->item(0, 2)->checkState(), Qt::Checked);
                EXPECT_EQ(grid->item(1, 2)->checkState(), Qt::Unchecked);
                grid->setCurrentCell(4, 0); // e
                answerBoxes(
                    {{QMessageBox::Yes, "Are you sure you want to delete the recipient e@example.com"}},
                    &seen);
                // Deleting the current row, e, first asks the question armed just above.
                viewer->btnDeleteClick();
                EXPECT_EQ(grid->rowCount(), 4);
                viewer->edtNewEmail->setText("f@example.com");
                viewer->edtNewName->setText("Frank Field");
                viewer->btnInsert->click();
                EXPECT_EQ(grid->rowCount(), 5);
                // Inserting an address already present is refused with a box and leaves the row
                // count at 5.
                viewer->edtNewEmail->setText("c@example.com"); // already there
                answerBoxes({{QMessageBox::Ok, "The address c@example.com is already in the list."}}, &seen);
                viewer->btnInsert->click();
                EXPECT_EQ(grid->rowCount(), 5);
                // Replacing chooseFile supplies the path without a file dialog.
                viewer->chooseFile = [&] { return QString::fromStdString(unsent); };
                viewer->btnSaveUnsent->click();
                // Back in the error dialog after the viewer closes.
                whenModal(
                    [&](QWidget *again) {
                        auto *e = qobject_cast<ui::TdlgSendError *>(again);
                        ASSERT_NE(e, nullptr) << again->metaObject()->className();
                        // Ticking this is expected to stop further error dialogs, which errors ==
                        // 1 checks below.
                        e->chkHideErrors->setChecked(true);
                        // 4 of 5 means a, c, d and f went out and b was refused, out of the five
                        // rows left after the edits.
                        answerBoxes({{QMessageBox::Ok, "Your e-mails to 4 of 5 recipients have been sent"}},
                                    &seen);
                        e->btnOK->click();
                    },
                    viewer);
                viewer->btnClose->click();
            },
            d);
        d->btnShowRecipients->click();
    });
    app::SendResult r = app::sendMessage(app, news());
    EXPECT_TRUE(viewed);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(r.ok);
    // Only b was refused; e was never tried after its deletion.
    EXPECT_EQ(r.counts.refused, 1);
    // e was taken out of the list, f added while the sending ran.
    const auto got = received(sink);
    EXPECT_EQ(got,
              (std::map<std::string, int>{
                  {"a@example.com", 1}, {"c@example.com", 1}, {"d@example.com", 1}, {"f@example.com", 1}}));
    std::ifstream in(unsent);
    std::stringstream text;
    text << in.rdbuf();
    // Holds the recipients not sent when the file was saved: b (refused), c and d (still pending)
    // and f with its name. a is left out as already sent, and e is left out because it was
    // deleted.
    EXPECT_EQ(text.str(), "b@example.com\nc@example.com\nd@example.com\nFrank Field <f@example.com>\n");
}

TEST_F(SendWindows, AReadOnlyViewerOffersNoChangesAndHandsTheUnsentListsFileBack) {
    ui::QtOperator op;
    // The fields run address, name, sent flag, state and server reply, matching the grid's columns
    // 0 to 4.
    const std::vector<core::RecipientRow> rows = {
        {"a@example.com", "", true, core::RecipientState::Sent, ""},
        {"b@example.com", "Bo", false, core::RecipientState::Deferred, "450 try later"}};
    const std::string file = home.file("later.txt");
    whenModal([&](QWidget *w) {
        auto *v = qobject_cast<ui::TdlgSentRecipients *>(w);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->windowTitle(), "Messages Recipients");
        // Delete and Insert are disabled, so this viewer cannot change the list.
        EXPECT_FALSE(v->btnDelete->isEnabled());
        EXPECT_FALSE(v->btnInsert->isEnabled());
        EXPECT_EQ(v->grdRecipients->item(1, 3)->text(), "Deferred");
        EXPECT_EQ(v->grdRecipients->item(1, 4)->text(), "450 try later");
        v->chooseFile = [&] { return QString::fromStdString(file); };
        v->btnSaveUnsent->click();
    });
    // The viewer hands back the path chosen for the unsent list.
    EXPECT_EQ(op.recipientsViewer(rows), file);
}

TEST_F(SendWindows, SendErrorDialogHandsBackItsButtonAndItsBox) {
    ui::QtOperator op;
    struct Case {
        const char *button; // null: Escape
        // tick sets the hide box, and canShowRecipients is passed to the dialog and checked
        // against the button's visibility.
        bool tick, canShowRecipients;
        core::SendErrorButton expected;
    };
    for (const Case &c : {Case{"btnAbort", true, true, core::SendErrorButton::Abort},
                          Case{"btnOK", false, false, core::SendErrorButton::Ok},
                          Case{"btnShowRecipients", false, true, core::SendErrorButton::ShowRecipients},
                          Case{nullptr, true, true, core::SendErrorButton::Ok}}) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        whenModal([&c](QWidget *w) {
            auto *d = qobject_cast<ui::TdlgSendError *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->lblError->text(), "Sending of message with SMTP failed");
            EXPECT_EQ(d->btnShowRecipients->isVisible(), c.canShowRecipients);
            d->chkHideErrors->setChecked(c.tick);
            if (c.button)
                d->findChild<QPushButton *>(c.button)->click();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        const core::SendErrorAnswer a =
            op.sendErrorDialog("Sending of message with SMTP failed", c.canShowRecipients);
        EXPECT_EQ(a.button, c.expected);
        // hideFurther follows the check box whichever button closed the dialog.
        EXPECT_EQ(a.hideFurther, c.tick);
    }
}

TEST_F(SendWindows, MethodChooserOffersTheEnabledMethodsAndHandsBackTheChoice) {
    ui::QtOperator op;
    int smtpSettingsOpened = 0;
    // Stands in for the SMTP settings window so that its opening can be counted.
    op.smtpSettings = [&] { ++smtpSettingsOpened; };
    whenModal([](QWidget *w) {
        auto *d = qobject_cast<ui::TdlgSendMethod *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "E-mail Sending Method");
        EXPECT_TRUE(d->rdbMethod[0]->isChecked()); // 7 is no method: the submission program
        // Index 1 is disabled because the enabled list passed below has false in that place.
        EXPECT_FALSE(d->rdbMethod[1]->isEnabled());
        // The settings buttons follow the selected method; with method 0 selected, the SMTP
        // settings are unavailable.
        EXPECT_FALSE(d->btnSMTPSettings->isEnabled());
        d->rdbMethod[3]->click();
        EXPECT_TRUE(d->btnSMTPSettings->isEnabled());
        // Choosing method 3 enables only the SMTP settings, not the relay ones.
        EXPECT_FALSE(d->btnRelaySettings->isEnabled());
        d->btnSMTPSettings->click();
        d->btnOK->click();
    });
    // OK returns the index of the checked radio button, here 3.
    EXPECT_EQ(op.chooseSendingMethod(7, {true, false, false, true, true}), 3);
    EXPECT_EQ(smtpSettingsOpened, 1);
    // Escape closes the chooser without a choice, which gives nullopt.
    whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(op.chooseSendingMethod(2, {true, true, true, true, true}), std::nullopt);
}

} // namespace
} // namespace orv::test
