// The desktop's folder scan on the offscreen platform: the "Check Mail Store for New Entries" command
// and the scan timer run the scan command's passes over a Maildir list folder, inside the main
// window's bracket (timers stopped, then re-armed), the status gauge hidden again afterwards.
#include "app/application.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orv::test {
namespace {

// Two folders: home for the program's own files and database, and mail for a Maildir store with a
// ".Lists" subfolder.
class DesktopScanTest : public ::testing::Test {
protected:
    TempDir home, mail;
    ScriptedOperator op;
    // Members are built in declaration order, so home and op exist before app uses them and
    // frmmain is made last; they are destroyed in reverse, the window before the application.
    app::Application app{op, home.path()};
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);

    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        // The first start finds no database in home's DB/ folder; the test then requires the
        // database to be open.
        op.expect(BoxKind::Information, Buttons::YesNo,
                  "A database cannot be located in the directory, " + home.path() + "DB/", Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        ASSERT_TRUE(app.db.DatabaseOpen);
        core::Settings &s = app.settings;
        s.MailStore.Path = mail.path();
        s.ConfirmRequests = 0;
        // Handled messages are deleted, which the tests see as their files vanishing from the
        // store.
        s.AfterProcess = core::AfterProcessAction::Delete;
        s.MailingListFolder = "Mail//Lists";
        s.AutoScanDelayed = true;
        // The timer is checked at 5 * 60000 ms below, so this delay counts minutes.
        s.AutoScanDelayedTime = 5;
        frmmain->activateWindow();
        // The commands run only after the window is active on the offscreen platform.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmmain.get()));
    }
    void deliver(int n, const std::string &from, const std::string &subject) {
        // Each message gets a unique Maildir-style name from n in ".Lists/new"; message(n) builds
        // the same path to check it later.
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
                       "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
    }
    std::string message(int n) const { return ".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host"; }
};

TEST_F(DesktopScanTest, TheMenuCommandAndTheTimerRunTheScan) {
    deliver(1, "ann@example.com", "subscribe");
    deliver(2, "carl@example.com", "what time is the meeting?");
    QAction *check = frmmain->findChild<QAction *>("btngetoutlookClick");
    ASSERT_NE(check, nullptr);
    check->trigger();
    // Only the "subscribe" message makes an entry; the question stays in the folder untouched.
    EXPECT_EQ(app.db.countEntries(), 1);
    EXPECT_FALSE(mail.exists(message(1))); // handled: deleted
    EXPECT_TRUE(mail.exists(message(2)));  // nobody handles a question
    EXPECT_FALSE(frmmain->Gauge->isVisible());
    EXPECT_TRUE(frmmain->tmrGetEntries.isActive()); // re-armed by the bracket
    EXPECT_EQ(frmmain->tmrGetEntries.interval(), 5 * 60000);

    deliver(3, "bob@example.com", "subscribe");
    // The timer's slot is called directly rather than waiting the minutes of its interval.
    frmmain->tmrGetEntriesTimer();
    EXPECT_EQ(app.db.countEntries(), 2);
    EXPECT_FALSE(mail.exists(message(3)));
    EXPECT_TRUE(mail.exists(message(2)));
    EXPECT_TRUE(frmmain->tmrGetEntries.isActive());
    op.verifyDone();
}

TEST_F(DesktopScanTest, NoListFolderChosenIsSaidAndTheTimersComeBack) {
    // With no list folder set, the scan stops with the message before any mail is read, so the
    // entry count stays 0 and the message file stays.
    app.settings.MailingListFolder.clear();
    deliver(1, "ann@example.com", "subscribe");
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have not specified the mailing list folder that you wish to scan under View|Options, "
              "Scanning.",
              Answer::Ok);
    frmmain->tmrGetEntriesTimer();
    op.verifyDone();
    EXPECT_EQ(app.db.countEntries(), 0);
    EXPECT_TRUE(mail.exists(message(1)));
    // The timers are re-armed even when the scan ends early.
    EXPECT_TRUE(frmmain->tmrGetEntries.isActive());
}

} // namespace
} // namespace orv::test
