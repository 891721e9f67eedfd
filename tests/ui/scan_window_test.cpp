// The scan window on the offscreen platform: "Check Mail Store for New Entries" over a Maildir list
// folder and over the Dovecot test server shows the window with its label and gauge, handles the
// messages and puts the outcome on the information page and the status bar; the "x" stops a pass at
// the next message and a later scan handles the rest, every message once; a lost move folder is chosen
// again in the folder chooser, over either store kind.
#include "app/application.h"
#include "app/scan_command.h"
#include "store/mail_store.h"
#include "store/maildir_store.h"
#include "support/dovecot.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/core/tfrmmain.h"
#include "ui/desktop.h"
#include "ui/incoming/event_loop_waiter.h"
#include "ui/incoming/ol_folder_tree.h"
#include "ui/incoming/tdlg_get_ol_folder.h"
#include "ui/incoming/tfrm_extractentries.h"
#include "ui/views/info_page.h"
#include "window_watch.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <atomic>
#include <dirent.h>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <utility>

namespace orv::test {
namespace {

// Counts entries whose names do not start with a dot, leaving out the current and parent entries;
// a folder that cannot be opened counts 0.
int filesIn(const std::string &dir) {
    int n = 0;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (dirent *e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// A CRLF message with its own sender and Message-ID per n, so every delivery is a separate
// request.
std::string request(int n, const std::string &subject) {
    return "From: member" + std::to_string(n) +
           "@example.com\r\nTo: list@example.org\r\nSubject: " + subject + "\r\nMessage-ID: <m" +
           std::to_string(n) +
           "@example.com>\r\nDate: Mon, 07 Dec 2026 10:15:00 "
           "+0000\r\n\r\nplease\r\n";
}

// The number after a name in a scan's summary ("subscribe 2"); 0 when absent.
int countIn(const QString &summary, const std::string &name) {
    // The word boundary keeps the name from matching inside a longer one; only the first match
    // counts, so "subscribe 2" gives 2.
    std::smatch m;
    const std::string text = summary.toStdString();
    return std::regex_search(text, m, std::regex("\\b" + name + " (\\d+)")) ? std::stoi(m[1]) : 0;
}

// Members are built in order: the folders and the scripted operator come before the application
// that uses them, and the main window after the application.
class ScanWindowTest : public ::testing::Test {
protected:
    TempDir home, mail;
    ScriptedOperator op;
    app::Application app{op, home.path()};
    std::unique_ptr<ui::Tfrmmain> frmmain = std::make_unique<ui::Tfrmmain>(app);
    ScanWindowWatch watch;

    // Builds a Maildir layout: the root, .Lists and .Done, each with cur, new and tmp; a folder
    // made twice simply fails again.
    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp"})
            for (const char *folder : {"", ".Lists/", ".Done/"}) {
                ::mkdir(mail.file(folder).c_str(), 0700);
                ::mkdir(mail.file(std::string(folder) + d).c_str(), 0700);
            }
        // Startup asks about the missing database; the scripted answer Yes must be queued before
        // the main window starts.
        op.expect(BoxKind::Information, Buttons::YesNo, "A database cannot be located in the directory, ",
                  Answer::Yes, true);
        ui::startMainWindow(app, *frmmain);
        // Without an open database the counts the tests check mean nothing, so the test stops
        // here.
        ASSERT_TRUE(app.db.DatabaseOpen);
        core::Settings &s = app.settings;
        s.MailStore.Path = mail.path();
        // ConfirmRequests off and Delete after processing let a scan run without questions;
        // Mail//Lists names the .Lists folder under the store.
        s.ConfirmRequests = 0;
        s.AfterProcess = core::AfterProcessAction::Delete;
        s.MailingListFolder = "Mail//Lists";
    }
    void deliver(int n, const std::string &subject) {
        // The name's number differs per message, so each delivery is a separate file in
        // .Lists/new.
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host", request(n, subject));
    }
    // Triggers the main window's scan action as a menu click would.
    void scan() { frmmain->findChild<QAction *>("btngetoutlookClick")->trigger(); }
    QString lastScan() const { return frmmain->pnlInfo->lblLastScan->text(); }
};

TEST_F(ScanWindowTest, AScanShowsItsWindowAndPutsTheCountsOnTheInformationPage) {
    deliver(1, "subscribe");
    deliver(2, "subscribe");
    deliver(3, "what time is the meeting?");
    scan();
    // One pass shows one window, so exactly one label is recorded.
    ASSERT_EQ(watch.labels.size(), 1u); // one pass, one window
    EXPECT_EQ(watch.labels[0], "Accessing E-mail Software...");
    EXPECT_EQ(watch.lastGauge, 100);
    // The message in hand: the third of the pass, the oldest (newest first).
    EXPECT_EQ(watch.lastMessage.toStdString(), "Message 3: subscribe");
    EXPECT_EQ(watch.hidden, 1); // gone with its pass
    // The two subscribe requests are entered; the question is left as not-handled.
    EXPECT_EQ(app.db.countEntries(), 2);
    EXPECT_EQ(filesIn(mail.file(".Lists/new")), 1); // the question stays
    EXPECT_EQ(lastScan(), "Scan complete: 3 messages (not-handled 1, subscribe 2)");
    // The scan's summary must be visible on the information page and also be the status bar's
    // message.
    EXPECT_TRUE(frmmain->pnlInfo->lblLastScan->isVisibleTo(frmmain->pnlInfo));
    EXPECT_EQ(frmmain->statusBar()->currentMessage(), lastScan());
    EXPECT_EQ(frmmain->pnlInfo->lblRecordCount->text(), "2");
    op.verifyDone();
}

TEST_F(ScanWindowTest, TheXStopsAtTheNextMessageAndTheNextScanHandlesTheRestOnce) {
    // Handled messages are moved to Done, so what the first pass handled can be counted there.
    app.settings.AfterProcess = core::AfterProcessAction::Move;
    app.settings.MoveFolder = "Mail//Done";
    const int total = 60;
    for (int n = 1; n <= total; ++n)
        deliver(n, "subscribe");
    watch.stopAtGauge = 1; // the gauge is drawn at once for the first message, later ones held back
    scan();
    ASSERT_TRUE(watch.stopped);
    const QString first = lastScan();
    EXPECT_TRUE(first.startsWith("Scan stopped: ")) << first.toStdString();
    const int handledFirst = countIn(first, "subscribe");
    EXPECT_GT(handledFirst, 0);
    // Strictly between none and all, so the stop fell inside the pass.
    EXPECT_LT(handledFirst, total);
    // Nothing half-handled: what was handled is entered and moved, the rest waits untouched.
    EXPECT_EQ(app.db.countEntries(), handledFirst);
    // Every entered message was moved and no other; an entry without a move would show here as a
    // difference.
    EXPECT_EQ(filesIn(mail.file(".Done/new")) + filesIn(mail.file(".Done/cur")), handledFirst);
    EXPECT_EQ(filesIn(mail.file(".Lists/new")), total - handledFirst);

    // -1 turns the stop off for the second scan.
    watch.stopAtGauge = -1;
    scan();
    const QString second = lastScan();
    EXPECT_TRUE(second.startsWith("Scan complete: ")) << second.toStdString();
    // The two passes together handle all 60, and already-done stays 0, so no message was handled
    // twice.
    EXPECT_EQ(countIn(first, "subscribe") + countIn(second, "subscribe"), total);
    EXPECT_EQ(countIn(second, "already-done"), 0);
    EXPECT_EQ(app.db.countEntries(), total);
    EXPECT_EQ(filesIn(mail.file(".Lists/new")) + filesIn(mail.file(".Lists/cur")), 0);
    EXPECT_EQ(filesIn(mail.file(".Done/new")) + filesIn(mail.file(".Done/cur")), total);
    op.verifyDone();
}

// A Maildir store whose second read of messages (the batch read ahead while the first is handled)
// holds, as a slow server would, until the test lets it go; the window's thread hears when it holds.
struct ReadGate {
    // Atomic because readItems runs away from the window's thread while the test reads these
    // fields.
    std::atomic<int> reads = 0;
    std::atomic<bool> holding = false;
    // Set once by the test to let the held read go on; the wait on it gives up after 20 seconds.
    std::promise<void> release;
    std::function<void()> onHold; // on the window's thread
};
class HeldReads : public store::MaildirStore {
public:
    HeldReads(const std::string &root, std::shared_ptr<ReadGate> gate)
        : MaildirStore(root), gate_(std::move(gate)) {}
    std::vector<std::optional<std::string>> readItems(const std::string &folder,
                                                      const std::vector<std::string> &ids) override {
        // The atomic increment returns the new value, so exactly one call, the second, holds.
        if (++gate_->reads == 2) {
            gate_->holding = true;
            // Queued onto qApp, so onHold runs on the window's thread in its event loop, not on
            // the reading thread.
            QMetaObject::invokeMethod(qApp, gate_->onHold, Qt::QueuedConnection);
            gate_->release.get_future().wait_for(std::chrono::seconds(20));
            gate_->holding = false;
        }
        // After the hold, or straight away for other calls, the read is done as usual.
        return MaildirStore::readItems(folder, ids);
    }

private:
    std::shared_ptr<ReadGate> gate_;
};

TEST_F(ScanWindowTest, TheXDuringASlowReadEndsTheWaitAtOnceAndTheNextScanHandlesTheRestOnce) {
    app.settings.AfterProcess = core::AfterProcessAction::Move;
    app.settings.MoveFolder = "Mail//Done";
    const int total = 100;
    for (int n = 1; n <= total; ++n)
        deliver(n, "subscribe");
    auto gate = std::make_shared<ReadGate>();
    // The command is driven directly so the test can swap its store opening and its waiter.
    app::ScanCommand command(app);
    ui::EventLoopWaiter waiter;
    command.storeWaiter = &waiter;
    int opened = 0;
    // The first open gives the held store; later ones a normal store, the connection the command
    // opens after the "x".
    command.openStore = [&]() -> std::unique_ptr<store::MailStore> {
        if (opened++ == 0)
            return std::make_unique<HeldReads>(mail.path(), gate);
        return store::openMailStore(app.settings); // the connection after the "x"
    };
    // The "x" is pressed from the window's thread while the second read is held.
    gate->onHold = [&] { command.SpeedButton1Click(); }; // the "x" while the read holds
    const app::ScanResult result = command.btngetoutlookClick();
    // Back while the read still holds: nothing waited for it.
    EXPECT_TRUE(gate->holding);
    // Lets the held reader go on so its thread can finish after the test's checks.
    gate->release.set_value();
    EXPECT_TRUE(result.counts.cancelled);
    // One open for the held store and one more after the "x".
    EXPECT_EQ(opened, 2);
    // A missing subscribe key means nothing was handled; the check below then fails.
    const int handledFirst =
        result.counts.outcomes.count("subscribe") ? result.counts.outcomes.at("subscribe") : 0;
    EXPECT_GT(handledFirst, 0);
    EXPECT_LT(handledFirst, total);
    // Nothing half-handled: what was handled is entered and moved (over the new connection).
    EXPECT_EQ(app.db.countEntries(), handledFirst);
    EXPECT_EQ(filesIn(mail.file(".Done/new")) + filesIn(mail.file(".Done/cur")), handledFirst);

    scan();
    const QString second = lastScan();
    EXPECT_TRUE(second.startsWith("Scan complete: ")) << second.toStdString();
    // The second scan handles exactly the messages the first one left.
    EXPECT_EQ(countIn(second, "subscribe"), total - handledFirst);
    EXPECT_EQ(countIn(second, "already-done"), 0);
    EXPECT_EQ(app.db.countEntries(), total);
    EXPECT_EQ(filesIn(mail.file(".Done/new")) + filesIn(mail.file(".Done/cur")), total);
    op.verifyDone();
}

TEST_F(ScanWindowTest, TheXDuringASlowReadOfTheInboxEndsTheWaitAtOnce) {
    app.settings.RetrieveMethod = core::RetrieveDefaultInbox; // handled messages are deleted
    const int total = 40;
    for (int n = 1; n <= total; ++n)
        mail.write("new/" + std::to_string(1700000000 + n) + ".M1P1.host", request(n, "subscribe"));
    auto gate = std::make_shared<ReadGate>();
    app::ScanCommand command(app);
    ui::EventLoopWaiter waiter;
    command.storeWaiter = &waiter;
    bool first = true;
    command.openStore = [&]() -> std::unique_ptr<store::MailStore> {
        // exchange returns true only on the first call, so only the first store holds.
        if (std::exchange(first, false))
            return std::make_unique<HeldReads>(mail.path(), gate);
        return store::openMailStore(app.settings);
    };
    gate->onHold = [&] { command.SpeedButton1Click(); };
    const app::ScanResult result = command.btngetoutlookClick();
    EXPECT_TRUE(gate->holding);
    gate->release.set_value();
    EXPECT_TRUE(result.counts.cancelled);
    // Handled inbox messages are deleted, so the database count stands for what the first pass
    // handled.
    const int handledFirst = static_cast<int>(app.db.countEntries());
    EXPECT_LT(handledFirst, total);
    // Every message not entered is still in the inbox, so none was deleted without being handled.
    EXPECT_EQ(filesIn(mail.file("new")) + filesIn(mail.file("cur")), total - handledFirst);

    scan();
    EXPECT_EQ(countIn(lastScan(), "subscribe"), total - handledFirst) << lastScan().toStdString();
    EXPECT_EQ(countIn(lastScan(), "already-done"), 0);
    EXPECT_EQ(app.db.countEntries(), total);
    EXPECT_EQ(filesIn(mail.file("new")) + filesIn(mail.file("cur")), 0);
    op.verifyDone();
}

TEST_F(ScanWindowTest, ALostMoveFolderIsChosenAgainInTheFolderChooser) {
    // Dot-named folders under the root; .Contacts gets no cur, new or tmp, only a contact card.
    for (const char *d :
         {".Lists.Archive", ".Lists.Archive/cur", ".Lists.Archive/new", ".Lists.Archive/tmp", ".Entw&APw-rfe",
          ".Entw&APw-rfe/cur", ".Entw&APw-rfe/new", ".Entw&APw-rfe/tmp", ".Contacts"})
        ::mkdir(mail.file(d).c_str(), 0700);
    mail.write(".Contacts/ann.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n");
    app.settings.AfterProcess = core::AfterProcessAction::Move;
    app.settings.MoveFolder = "Mail//Gone";
    deliver(1, "subscribe");
    // Two questions come in this order: the warning about Gone, then the offer to choose a new
    // folder.
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Gone, could not be opened", Answer::Ok);
    op.expect(
        BoxKind::Confirmation, Buttons::YesNo,
        "ORV was unable to locate the folder you specified to move processed messages to, Mail//Gone.\n\n"
        "Do you want to specify a new folder now?",
        Answer::Yes);
    bool chosen = false;
    whenModalOf<ui::TdlgGetOLFolder>([&](ui::TdlgGetOLFolder &dialog) {
        // The tree is filled after the dialog shows, so the check polls until the store's top item
        // appears.
        QTRY_VERIFY(dialog.trvOLFolders->topLevelItemCount() == 1); // filled after showing
        QTreeWidgetItem *top = dialog.trvOLFolders->topLevelItem(0);
        EXPECT_EQ(top->text(0), "Mail");
        EXPECT_TRUE(top->isExpanded());
        QStringList names;
        for (int k = 0; k < top->childCount(); ++k)
            names << top->child(k)->text(0);
        // Contacts is shown with a star, the encoded name shows decoded and the root's own
        // messages appear as INBOX.
        EXPECT_EQ(names, QStringList({"Contacts*", "Done", "Entwürfe", "INBOX", "Lists"}));
        dialog.trvOLFolders->setCurrentItem(top->child(0));
        // Choosing a folder that holds no mail leaves OK disabled.
        EXPECT_FALSE(dialog.btnOK->isEnabled()); // a contacts folder holds no mail
        dialog.trvOLFolders->setCurrentItem(top);
        EXPECT_FALSE(dialog.btnOK->isEnabled()); // nor does the store itself
        QTreeWidgetItem *lists = top->child(4);
        // Subfolders are added only when their parent is first expanded.
        EXPECT_EQ(lists->childCount(), 0); // made when first opened
        lists->setExpanded(true);
        ASSERT_EQ(lists->childCount(), 1);
        dialog.trvOLFolders->setCurrentItem(lists->child(0));
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        chosen = true;
        dialog.btnOK->click();
    });
    scan();
    EXPECT_TRUE(chosen);
    // The choice is saved as the new move folder, path parts joined by //.
    EXPECT_EQ(app.settings.MoveFolder, "Mail//Lists//Archive");
    // The delivered message ends up in the chosen folder.
    EXPECT_EQ(filesIn(mail.file(".Lists.Archive/new")) + filesIn(mail.file(".Lists.Archive/cur")), 1);
    EXPECT_EQ(app.db.countEntries(), 1);
    op.verifyDone();
}

// The settings of an IMAP store on the test server, over TLS, with the server's login.
void useImapServer(core::Settings &settings, Dovecot &imap) {
    // Points the store at the local test server over TLS, trusting its CA file, with the server's
    // login.
    settings.MailStore.Type = core::MailStoreType::Imap;
    settings.MailStore.Host = "127.0.0.1";
    settings.MailStore.Port = imap.tlsPort();
    settings.MailStore.Security = core::MailStoreSecurity::Tls;
    settings.MailStore.User = Dovecot::user();
    settings.MailStore.CAFile = imap.caFile();
    settings.MailStorePassword = Dovecot::password();
}

TEST_F(ScanWindowTest, AScanOverImapShowsItsWindowAndHandlesTheMessages) {
    Dovecot imap;
    useImapServer(app.settings, imap);
    imap.deliver("Lists", request(1, "subscribe"));
    imap.deliver("Lists", request(2, "subscribe"));
    imap.deliver("Lists", request(3, "what time is the meeting?"));
    scan();
    ASSERT_EQ(watch.labels.size(), 1u);
    EXPECT_EQ(watch.lastGauge, 100);
    EXPECT_EQ(app.db.countEntries(), 2);
    // Over IMAP the same three messages give the same summary as over Maildir.
    EXPECT_EQ(lastScan(), "Scan complete: 3 messages (not-handled 1, subscribe 2)");
    EXPECT_EQ(frmmain->pnlInfo->lblRecordCount->text(), "2");
    scan(); // the handled ones were deleted on the server
    // Only the question is left on the server; a single message is written in the singular.
    EXPECT_EQ(lastScan(), "Scan complete: 1 message (not-handled 1)");
    op.verifyDone();
}

TEST_F(ScanWindowTest, TheChooserPicksAnImapSubFolderAndMakesANewOne) {
    Dovecot imap;
    useImapServer(app.settings, imap);
    app.settings.AfterProcess = core::AfterProcessAction::Move;
    app.settings.MoveFolder = "Mail//Gone";
    imap.deliver("Lists", request(1, "subscribe"));
    imap.deliver("Lists/Archive", request(2, "hello"));
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Gone, could not be opened", Answer::Ok);
    // The Ok warning about Gone, then Yes to choosing a new folder.
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "ORV was unable to locate the folder you specified",
              Answer::Yes, true);
    // The name prompt for a new folder is answered with Done.
    op.expectInput("Create Mail Store Folder", std::string("Done"));
    whenModalOf<ui::TdlgGetOLFolder>([&](ui::TdlgGetOLFolder &dialog) {
        QTRY_VERIFY(dialog.trvOLFolders->topLevelItemCount() == 1);
        // selectPath reports whether the path was found and selected.
        EXPECT_TRUE(dialog.trvOLFolders->selectPath("Mail//Lists//Archive"));
        EXPECT_EQ(dialog.path(), "Mail//Lists//Archive");
        EXPECT_TRUE(dialog.trvOLFolders->selectPath("Mail//Lists"));
        // The new folder is made under the selected Lists and becomes the selection.
        dialog.btnNewFolder->click();
        EXPECT_EQ(dialog.path(), "Mail//Lists//Done"); // the new folder is chosen
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        dialog.btnOK->click();
    });
    scan();
    EXPECT_EQ(app.settings.MoveFolder, "Mail//Lists//Done");
    EXPECT_EQ(app.db.countEntries(), 1);
    // The message is on the server under Lists/Done, with IMAP's / in place of the settings' //.
    EXPECT_EQ(store::openMailStore(app.settings)->items("Lists/Done").size(), 1u); // moved there
    op.verifyDone();
}

} // namespace
} // namespace orv::test
