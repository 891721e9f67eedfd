// The schedule windows on the offscreen platform against a real SMTP sink and the test's clock: an item
// made in the schedule dialog shows in the schedule list and its first batch leaves through the timer
// when due; the dialog's checks and rules; hold, resume, cancel, edit and delete from the list; an item
// missed while the program was closed goes at the next start.
#include "app/application.h"
#include "app/schedule_message.h"
#include "core/clock.h"
#include "modal_driver.h"
#include "outgoing/mail_log.h"
#include "outgoing/schedule.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "ui/core/help.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/outgoing/tdlg_mail_sched.h"
#include "ui/outgoing/tdlg_sched_send.h"
#include "views/import.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using outgoing::ScheduleChoice;

// Each test gets its own SMTP sink, temporary home, scripted operator and fixed clock. The program
// and its main window sit in unique_ptrs so a test can close them and start them again over the
// same home and clock. Members are destroyed in reverse order of declaration, so the window and
// the program go before the operator, clock, home and sink they were built over.
class ScheduleWindowsTest : public ::testing::Test {
protected:
    SmtpSink sink;
    TempDir home;
    ScriptedOperator op;
    // The clock starts at 1800000000 seconds and moves only when a test calls set, so due times
    // built from clock.now() match to the second. That start is a whole number of minutes
    // (1800000000 / 60 = 30000000), so a time entered as hours and minutes can equal a due time
    // exactly.
    core::FixedClock clock{1800000000};
    std::unique_ptr<app::Application> app;
    std::unique_ptr<ui::Tfrmmain> frmmain;

    // Every test begins with an open database holding five entries, r1 to r5, in the group "news".
    // The counts the tests check come from these: five in the list's recipient column, five viewer
    // rows, and five messages for an item sent all at once.
    void SetUp() override {
        // The first start over the empty home raises this question. Yes lets the database open,
        // which the assertion after start requires.
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        start();
        ASSERT_TRUE(app->db.DatabaseOpen);
        // The only category is set to the group the import assigns, before the import runs.
        app->settings.Cats = {"news"};
        views::Importer importer(*app->entries, app->progress);
        views::ImportOptions options;
        // With no summary the import raises no box, so the operator's script holds only the
        // start's question when verifyDone checks it.
        options.showSummary = false;
        options.defaultGroup = "news";
        importer.Importfile(
            {"r1@example.com", "r2@example.com", "r3@example.com", "r4@example.com", "r5@example.com"},
            options);
        op.verifyDone();
    }
    // The program started over the home, its window active and its settings sending to the sink.
    void start() {
        // The program gets the test's clock, so clock.set in a test changes the time the schedule
        // sees.
        app = std::make_unique<app::Application>(op, home.path(), clock);
        frmmain = std::make_unique<ui::Tfrmmain>(*app);
        ui::startMainWindow(*app, *frmmain);
        core::Settings &s = app->settings;
        // Method 3 is the one the tests route to the sink; an item edited to another method is set
        // back to 3 before its batch runs.
        s.EmailMethod = 3;
        s.SMTPName = "List Owner";
        s.SMTPEmail = "owner@example.org";
        s.SMTPHost = "127.0.0.1";
        s.SMTPPort = sink.port();
        s.Check4InternetConnection = false;
        // One recipient per e-mail makes each message carry one RCPT TO, so the message count and
        // recipientsReached agree: a batch of two sends two messages.
        s.MessageRecipientCount = 1;
        // The schedule timer waits while another window is active, so the main window must hold
        // the focus from the start.
        frmmain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmmain.get()));
    }
    outgoing::MessageDraft draft(const std::string &subject = "Spring news") {
        outgoing::MessageDraft d;
        d.subject = subject;
        d.editorText = "Hello all,\nthe news.\n";
        return d;
    }
    // An item made as the dialog makes it, with the choice given.
    std::int64_t schedule(const ScheduleChoice &choice) {
        app::SendRequest request;
        request.draft = draft(choice.name);
        return app::scheduleMessage(*app, request, [&] { return std::optional<ScheduleChoice>(choice); });
    }
    // The item must exist. Deletion is checked through app->schedules().item directly, whose
    // result converts to false.
    outgoing::ScheduleItem item(std::int64_t id) { return app->schedules().item(id).value(); }
    // Opens View > "Scheduled Mail Messages..." and lets act drive the list before closing it.
    void withList(const std::function<void(ui::TdlgMailSched &)> &act) {
        bool shown = false;
        whenModal([&](QWidget *w) {
            auto *list = qobject_cast<ui::TdlgMailSched *>(w);
            ASSERT_NE(list, nullptr);
            shown = true;
            act(*list);
            if (list->isVisible())
                list->btnClose->click();
        });
        frmmain->findChild<QAction *>("mkMailSchedClick")->trigger();
        EXPECT_TRUE(shown);
    }
    // The timer's next firing, waited for as an event.
    void waitForScheduleTimer() {
        // A stopped timer would never fire, so its state is asserted first rather than waiting out
        // the limit.
        ASSERT_TRUE(frmmain->tmrSchedSend.isActive());
        // The timer waits while another window is active; the closed dialogs gave the focus back.
        frmmain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmmain.get()));
        QSignalSpy fired(&frmmain->tmrSchedSend, &QTimer::timeout);
        // The 10000 ms limit covers both intervals waited for here: 250 ms for a due item and 5000
        // ms while another program holds the lock.
        ASSERT_TRUE(fired.wait(10000));
    }
    std::size_t recipientsReached() {
        // Sums the RCPT TO addresses over every message the sink received, so it counts recipients
        // reached however they were grouped into e-mails.
        std::size_t n = 0;
        for (const auto &m : sink.messages())
            n += m.rcptTo.size();
        return n;
    }
    static QStringList rowTexts(const QTreeWidgetItem *row) {
        // Collecting every column lets one comparison check a whole row.
        QStringList texts;
        for (int c = 0; c < row->columnCount(); ++c)
            texts << row->text(c);
        return texts;
    }
};

TEST_F(ScheduleWindowsTest, AnItemMadeInTheDialogIsListedAndItsFirstBatchGoesWhenDue) {
    // The dialog is made directly, with the default recipient choice. That choice covers all five
    // entries, as the list's recipient column of 5 shows.
    ui::TdlgSchedSend dialog(*app, draft(), app::RecipientChoice{}, frmmain.get());
    // Two hours ahead: 1800000000 + 7200 = 1800007200 seconds.
    const QDateTime due = QDateTime::fromSecsSinceEpoch(clock.now() + 2 * 3600);
    // The handler must be in place before exec, which blocks until the dialog closes.
    whenModal([&](QWidget *w) {
        ASSERT_EQ(w, &dialog);
        dialog.edtName->setText("Spring");
        dialog.dtpDate->setDate(due.date());
        // Only hour and minute are entered, so the stored time has no seconds; dueText subtracts
        // due's seconds to match.
        dialog.dtpTime->setTime(QTime(due.time().hour(), due.time().minute()));
        dialog.spnBatchCount->setValue(2);
        // Unit index 1 with 3 gives a frequency of 180 and the text "Every 3 hours", so the stored
        // frequency counts minutes: 3 × 60 = 180.
        dialog.cmbUnit->setCurrentIndex(1);
        dialog.spnEvery->setValue(3);
        EXPECT_TRUE(dialog.rdbStartAt->isChecked()) << "a date set by hand chooses it";
        EXPECT_TRUE(dialog.rdbBatches->isChecked());
        EXPECT_TRUE(dialog.rdbDelay->isChecked());
        dialog.btnOK->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const std::int64_t id = dialog.createdIndex();
    ASSERT_GT(id, 0);
    EXPECT_EQ(outgoing::listMailLog(app->db).size(), 1u) << "the mail log is written when scheduling";
    const std::string dueText = outgoing::timeText(due.toSecsSinceEpoch() - due.time().second());
    outgoing::ScheduleItem i = item(id);
    EXPECT_EQ(i.nextSend, dueText);
    EXPECT_EQ(i.frequency, 180);
    EXPECT_EQ(i.sendCount, 2);

    withList([&](ui::TdlgMailSched &list) {
        ASSERT_EQ(list.grdSchedule->topLevelItemCount(), 1);
        const QTreeWidgetItem *row = list.grdSchedule->topLevelItem(0);
        // The columns in order are: name, created time, status, next send, frequency, batch size,
        // recipients (the five entries), sent so far, method and the send table file.
        EXPECT_EQ(rowTexts(row),
                  (QStringList{"Spring", QString::fromStdString(outgoing::timeText(clock.now())),
                               "Not Started", QString::fromStdString(dueText), "Every 3 hours", "2", "5", "0",
                               "SMTP", QString::fromStdString(i.sendTableFile)}));
        ASSERT_EQ(row->childCount(), 1);
        EXPECT_EQ(row->child(0)->text(0), "Spring news") << "the subject as the preview line";
    });
    EXPECT_EQ(sink.messageCount(), 0u);
    ASSERT_TRUE(frmmain->tmrSchedSend.isActive()) << "the list's bracket armed the timer again";
    // The item is two hours away, so the armed interval exceeds 3600000 ms.
    EXPECT_GT(frmmain->tmrSchedSend.interval(), 3600 * 1000);

    // Due while a window is open: the timer only arms itself again; the batch waits for the close.
    clock.set(clock.now() + 2 * 3600);
    withList([&](ui::TdlgMailSched &) {
        // The slot is called directly while the list is modal. With a window open it only rearms,
        // leaving the item Not Started.
        frmmain->tmrSchedSendTimer();
        EXPECT_TRUE(frmmain->tmrSchedSend.isActive());
        EXPECT_EQ(item(id).status, outgoing::NotStarted);
    });
    // Once the list closes, the due item gets the short 250 ms interval.
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 250);
    waitForScheduleTimer();
    // A batch of two with one recipient per e-mail gives two messages.
    ASSERT_TRUE(sink.waitForMessages(2));
    EXPECT_EQ(recipientsReached(), 2u);
    i = item(id);
    EXPECT_EQ(i.status, outgoing::Processing);
    EXPECT_EQ(i.recipientSent, 2);
    // The next batch is three hours on from the clock: 1800007200 + 10800 = 1800018000. The
    // timer's interval is the same three hours, 10800000 ms.
    EXPECT_EQ(i.nextSend, outgoing::timeText(clock.now() + 3 * 3600));
    EXPECT_GE(op.progressOpenCount, 1) << "the batch shows the progress window";
    EXPECT_TRUE(frmmain->tmrSchedSend.isActive());
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 3 * 3600 * 1000);
    op.verifyDone();
}

TEST_F(ScheduleWindowsTest, TheDialogsDefaultsRulesAndChecks) {
    {
        // A message the sending's checks stop never reaches the dialog.
        op.expect(BoxKind::Confirmation, Buttons::YesNo,
                  "You have not entered a subject or a message for this e-mail.  Are you sure you want to "
                  "continue?",
                  Answer::No);
        // An empty subject raises the question before the dialog shows. No makes exec return
        // Rejected, so no modal handler is needed.
        ui::TdlgSchedSend dialog(*app, draft(""), app::RecipientChoice{}, frmmain.get());
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        op.verifyDone();
    }
    ui::TdlgSchedSend dialog(*app, draft(), app::RecipientChoice{}, frmmain.get());
    bool stayed = false;
    whenModal([&](QWidget *) {
        // The default name is "Mail-Out " followed by the clock's current time in the schedule's
        // time text.
        EXPECT_EQ(dialog.edtName->text().toStdString(), "Mail-Out " + outgoing::timeText(clock.now()));
        EXPECT_TRUE(dialog.rdbStartNow->isChecked());
        EXPECT_TRUE(dialog.rdbBatches->isChecked());
        EXPECT_EQ(dialog.spnBatchCount->value(), 1000);
        EXPECT_EQ(dialog.spnBatchCount->singleStep(), 100);
        EXPECT_TRUE(dialog.rdbDelay->isChecked());
        EXPECT_EQ(dialog.cmbUnit->currentText(), "hours");
        // The earliest date allowed is the day before the clock's date.
        EXPECT_EQ(dialog.dtpDate->minimumDate(),
                  QDateTime::fromSecsSinceEpoch(clock.now()).date().addDays(-1));
        EXPECT_TRUE(dialog.lnkExample->isVisible());
        EXPECT_FALSE(dialog.btnChangeMethod->isVisible()) << "the method is changed only when editing";
        // The delay belongs to batches only.
        dialog.rdbAllRecipients->setChecked(true);
        EXPECT_FALSE(dialog.spnEvery->isEnabled());
        EXPECT_FALSE(dialog.rdbBatchByHand->isEnabled());
        dialog.spnBatchCount->setValue(300);
        EXPECT_TRUE(dialog.rdbBatches->isChecked());
        EXPECT_TRUE(dialog.spnEvery->isEnabled());
        // After choosing by hand between batches, changing the unit selects the delay again.
        dialog.rdbBatchByHand->setChecked(true);
        dialog.cmbUnit->setCurrentIndex(2);
        EXPECT_TRUE(dialog.rdbDelay->isChecked());
        // No name: said, and the dialog stays.
        dialog.edtName->clear();
        // The box is raised inside the click, so it is expected first.
        op.expect(BoxKind::Information, Buttons::Ok, "You have not specified a name for this delivery.",
                  Answer::Ok);
        dialog.btnOK->click();
        // Read inside the handler, before Cancel closes the dialog.
        stayed = dialog.isVisible();
        dialog.btnCancel->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(app->schedules().items().empty()) << "nothing is stored after Cancel";
    // The mail log, written when an item is stored, stays empty too.
    EXPECT_TRUE(outgoing::listMailLog(app->db).empty());
    op.verifyDone();
}

TEST_F(ScheduleWindowsTest, HoldResumeCancelEditAndDeleteFromTheList) {
    // The start is by hand, with batches of two and a manual step between batches. Both items get
    // this shape; only the name differs.
    ScheduleChoice byHand;
    byHand.name = "Alpha";
    byHand.start = ScheduleChoice::Start::ByHand;
    byHand.batchCount = 2;
    byHand.byHandBetween = true;
    const std::int64_t alpha = schedule(byHand);
    byHand.name = "Beta";
    const std::int64_t beta = schedule(byHand);
    ASSERT_GT(alpha, 0);
    ASSERT_GT(beta, 0);
    // The send table path is the item's file name joined to the database folder. Its deletion is
    // checked together with the item's.
    const std::string betaFile = app->db.folder() + item(beta).sendTableFile;
    ASSERT_TRUE(fs::exists(betaFile));

    withList([&](ui::TdlgMailSched &list) {
        ASSERT_EQ(list.grdSchedule->topLevelItemCount(), 2);
        // A start by hand shows "Manual" in the next-send column.
        EXPECT_EQ(list.grdSchedule->topLevelItem(0)->text(3), "Manual");
        // Hide Completed is on by default and also hides held and cancelled items, as select
        // returning false after Hold shows.
        EXPECT_TRUE(list.chkHideCompleted->isChecked());
        ASSERT_TRUE(list.select(alpha));
        // Resume is disabled for an item that is not on hold.
        EXPECT_FALSE(list.btnResume->isEnabled());
        list.btnHold->click();
        EXPECT_EQ(item(alpha).status, outgoing::OnHold);
        EXPECT_FALSE(list.select(alpha)) << "held items are hidden";
        list.chkHideCompleted->setChecked(false);
        ASSERT_TRUE(list.select(alpha));
        EXPECT_EQ(list.grdSchedule->currentItem()->text(2), "On Hold");
        list.btnResume->click();
        EXPECT_EQ(item(alpha).status, outgoing::NotStarted);

        // Editing shows the stored settings and keeps the changes.
        ASSERT_TRUE(list.select(alpha));
        // The list is passed as the window under the coming dialog, so this handler takes the edit
        // dialog that Edit opens over it.
        whenModal(
            [&](QWidget *w) {
                auto *edit = qobject_cast<ui::TdlgSchedSend *>(w);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->edtName->text(), "Alpha");
                EXPECT_TRUE(edit->rdbStartByHand->isChecked());
                EXPECT_EQ(edit->spnBatchCount->value(), 2);
                EXPECT_TRUE(edit->rdbBatchByHand->isChecked());
                EXPECT_EQ(edit->lblMethod->text(), "SMTP");
                // When editing, the example link is hidden and the method button is shown, the
                // reverse of a new item.
                EXPECT_FALSE(edit->lnkExample->isVisible());
                edit->spnBatchCount->setValue(4);
                // The method input, answered "4", changes the label from "SMTP" to "SMTP Server"
                // and is stored as sendType 4.
                op.expectInput("E-mail Sending Method", "4");
                edit->btnChangeMethod->click();
                EXPECT_EQ(edit->lblMethod->text(), "SMTP Server");
                edit->btnOK->click();
            },
            &list);
        list.btnEdit->click();
        EXPECT_EQ(item(alpha).sendCount, 4);
        outgoing::ScheduleItem edited = item(alpha);
        EXPECT_EQ(edited.sendType, 4);
        edited.sendType = 3; // the sink again for the batch below
        app->schedules().store(edited);
        // The batch size column shows the edit at once.
        EXPECT_EQ(list.grdSchedule->currentItem()->text(5), "4");
        ASSERT_TRUE(list.select(alpha));
        // Recipients shows the item's own list in a viewer, which the operator records.
        list.btnRecipients->click();
        ASSERT_EQ(op.viewersShown.size(), 1u);
        EXPECT_EQ(op.viewersShown[0].size(), 5u) << "the item's own recipients";

        ASSERT_TRUE(list.select(beta));
        // Deleting asks first. Yes removes the row, the stored item and its send table file.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to remove this item?",
                  Answer::Yes);
        list.btnDelete->click();
        EXPECT_FALSE(list.select(beta));
        EXPECT_FALSE(app->schedules().item(beta));
        EXPECT_FALSE(fs::exists(betaFile)) << "its send list goes with it";

        // Send Now closes the list; the timer runs the batch.
        ASSERT_TRUE(list.select(alpha));
        // Send Now marks the item Processing and leaves the timer at 250 ms, so the batch runs
        // after the list closes.
        list.btnSendNow->click();
        EXPECT_FALSE(list.isVisible());
    });
    EXPECT_EQ(item(alpha).status, outgoing::Processing);
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 250);
    // Cancel in the batch's progress window.
    op.cancelAtPump(op.pumps + 1)
        .expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                Answer::Yes);
    waitForScheduleTimer();
    EXPECT_EQ(item(alpha).status, outgoing::Cancelled);
    EXPECT_EQ(recipientsReached(), 0u);
    EXPECT_FALSE(frmmain->tmrSchedSend.isActive()) << "a cancelled item waits for the operator";

    withList([&](ui::TdlgMailSched &list) {
        EXPECT_EQ(list.grdSchedule->topLevelItemCount(), 0) << "cancelled items are hidden";
        list.chkHideCompleted->setChecked(false);
        ASSERT_TRUE(list.select(alpha));
        EXPECT_EQ(list.grdSchedule->currentItem()->text(2), "Cancelled");
        // Removing the last item raises the confirmation and then the notice that no items remain,
        // in that order.
        op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to remove this item?",
                  Answer::Yes)
            .expect(BoxKind::Information, Buttons::Ok, "You have no more items in your send schedule.",
                    Answer::Ok);
        list.btnDelete->click();
        EXPECT_EQ(list.grdSchedule->topLevelItemCount(), 0);
    });
    // With no items left, opening the list raises this notice before the list is shown.
    op.expect(BoxKind::Information, Buttons::Ok,
              "You do not have any items in your send schedule.  To start a new scheduled sending use the "
              "'Send E-mail to List' function.",
              Answer::Ok);
    withList([](ui::TdlgMailSched &) {});
    op.verifyDone();
}

TEST_F(ScheduleWindowsTest, AnItemMissedWhileClosedGoesAtTheNextStart) {
    ScheduleChoice later;
    later.name = "Missed";
    // Due an hour after the clock, with all recipients at once.
    later.start = ScheduleChoice::Start::At;
    later.at = clock.now() + 3600;
    later.allAtOnce = true;
    const std::int64_t id = schedule(later);
    ASSERT_GT(id, 0);
    frmmain->CommenceTimer(); // as the send dialog's bracket does when it closes
    // The window asks before closing while an item is unfinished; Yes lets close return true.
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "You have a scheduled sending which has not completed.  Are you sure you want to exit?",
              Answer::Yes);
    ASSERT_TRUE(frmmain->close());
    // The window goes before the program it was built over.
    frmmain.reset();
    app.reset();

    // A day later, the item is 23 hours overdue.
    clock.set(clock.now() + 24 * 3600);
    // The home already holds the database, so this start raises no question.
    start();
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 250) << "due at once";
    waitForScheduleTimer();
    // All at once with one recipient per e-mail gives five messages for the five entries.
    ASSERT_TRUE(sink.waitForMessages(5));
    EXPECT_EQ(recipientsReached(), 5u);
    EXPECT_EQ(item(id).status, outgoing::Completed);
    // Nothing else is scheduled, so the timer stops once the item completes.
    EXPECT_FALSE(frmmain->tmrSchedSend.isActive());
    op.verifyDone();
}

TEST_F(ScheduleWindowsTest, WhileAnotherProgramSendsBatchesTheTimerLooksAgainLater) {
    ScheduleChoice now;
    now.name = "Now";
    now.allAtOnce = true;
    const std::int64_t id = schedule(now);
    ASSERT_GT(id, 0);
    // `schedule run-due` of another program holds the batch runner's lock.
    const int lock = ::open((app->db.folder() + "Schedule.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    frmmain->CommenceTimer();
    // The item is due at once, so the timer fires in 250 ms.
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 250);
    waitForScheduleTimer();
    EXPECT_EQ(sink.messageCount(), 0u);
    EXPECT_EQ(item(id).status, outgoing::NotStarted);
    EXPECT_TRUE(frmmain->tmrSchedSend.isActive());
    // Finding the lock held, the timer leaves the item Not Started and looks again after 5000 ms.
    EXPECT_EQ(frmmain->tmrSchedSend.interval(), 5000);
    ::close(lock);
    waitForScheduleTimer();
    ASSERT_TRUE(sink.waitForMessages(5));
    EXPECT_EQ(item(id).status, outgoing::Completed);
    op.verifyDone();
}

TEST_F(ScheduleWindowsTest, EveryControlHasAnAccessibleName) {
    // The choice is built by a lambda called at once, giving an item started by hand to open for
    // editing.
    const std::int64_t id = schedule([] {
        ScheduleChoice c;
        c.name = "Named";
        c.start = ScheduleChoice::Start::ByHand;
        return c;
    }());
    ASSERT_GT(id, 0);
    // The edit form of the dialog, made from the item's id, and the list are checked without being
    // shown.
    ui::TdlgSchedSend edit(*app, id, frmmain.get());
    ui::TdlgMailSched list(*app, frmmain.get());
    for (QWidget *window : {static_cast<QWidget *>(&edit), static_cast<QWidget *>(&list)}) {
        // A name of its own, a button's caption, or a label that is its buddy.
        auto named = [window](QWidget *w) {
            // A control counts as named in one of three ways: its own accessible name, a button
            // caption, or a label with text whose buddy it is.
            if (!w->accessibleName().isEmpty())
                return true;
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                return !b->text().isEmpty();
            for (QLabel *l : window->findChildren<QLabel *>())
                if (l->buddy() == w && !l->text().isEmpty())
                    return true;
            return false;
        };
        for (QWidget *w : window->findChildren<QWidget *>()) {
            // The parts inside a spin box, combo box or grid are named by their control.
            QWidget *parent = w->parentWidget();
            // Controls that take no focus, windows, and the inner parts of spin boxes, combo boxes
            // and item views are skipped.
            if (w->focusPolicy() == Qt::NoFocus || w->isWindow() ||
                qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent) ||
                qobject_cast<QAbstractItemView *>(parent))
                continue;
            // A failure names the window, the control's class and its object name.
            EXPECT_TRUE(named(w)) << window->objectName().toStdString() << ": "
                                  << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

TEST_F(ScheduleWindowsTest, HelpAndTheExampleLinkOpenTheSchedulePages) {
    QStringList opened;
    auto keep = ui::openHelpPage;
    // The help opener is swapped for a recorder of file names, so no page opens and the folder
    // holding the pages does not matter.
    ui::openHelpPage = [&](const QString &page) { opened << QFileInfo(page).fileName(); };
    ui::TdlgSchedSend dialog(*app, draft(), app::RecipientChoice{}, frmmain.get());
    dialog.findChild<QPushButton *>("btnHelp")->click();
    // The link is activated by emitting its signal, as a click on it would.
    emit dialog.lnkExample->linkActivated("help");
    ScheduleChoice c;
    c.name = "Shown";
    ASSERT_GT(schedule(c), 0);
    ui::TdlgMailSched list(*app, frmmain.get());
    list.findChild<QPushButton *>("btnHelp")->click();
    // The opener is put back before the checks.
    ui::openHelpPage = keep;
    // The send dialog's Help button and its example link both open topic-14; the list's Help opens
    // topic-15.
    EXPECT_EQ(opened, (QStringList{"topic-14.html", "topic-14.html", "topic-15.html"}));
}

} // namespace
} // namespace orv::test
