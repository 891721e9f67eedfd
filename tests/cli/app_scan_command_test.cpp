// The scan command object the desktop and the command line share: which passes run with which duties
// by the settings, the main window's bracket around them, the message when no list folder is chosen,
// a store failure that ends one pass while the next still runs, and the scan timer's rules.
#include "app/application.h"
#include "app/scan_command.h"
#include "support/cli_runner.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orv;
using namespace orv::test;

namespace {
// mail has .Lists and .Posts Maildir folders. scan() records the window's open and close and each
// pass into events.
struct ScanCommandTest : ::testing::Test {
    TempDir home, mail;
    ScriptedOperator op;
    std::unique_ptr<app::Application> app;
    std::vector<std::string> events;

    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp",
                              ".Posts", ".Posts/cur", ".Posts/new", ".Posts/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        ASSERT_EQ(runOrvantis(home.path(), {"--yes", "add", "zed@example.com"}).exitCode, 0);
        app = std::make_unique<app::Application>(op, home.path());
        ASSERT_EQ(app->openEntries(), app::Application::ListOpened::Opened);
        app->settings.MailStore.Path = mail.path();
        app->settings.MailingListFolder = "Mail//Lists";
        app->settings.RetrieveMethod = 0;
    }
    void TearDown() override { op.verifyDone(); }
    app::ScanResult scan(app::ScanPasses passes = app::ScanPasses::Settings) {
        app::ScanCommand c(*app);
        // Called with true as the window opens and false as it closes.
        c.newformpreparation = [this](bool opening) { events.push_back(opening ? "open" : "close"); };
        // One record per pass: its duties as L (list changes) and U (user postings), then its
        // label. A list-only pass gives "pass L- Accessing E-mail Software...".
        c.windowShown = [this](const app::ScanWindow &w) {
            events.push_back(std::string("pass ") + (w.chkScanListChanges ? "L" : "-") +
                             (w.chkScanUserEmails ? "U" : "-") + " " + w.label);
        };
        return c.btngetoutlookClick(passes);
    }
};
} // namespace

// A post folder equal to the list folder gives one pass with both duties. An empty post folder or
// UserSending off gives the list pass only, and ListOnly or PostingsOnly force a single duty.
TEST_F(ScanCommandTest, PassesByTheSettings) {
    struct Case {
        bool userSending;
        const char *postFolder;
        app::ScanPasses passes;
        std::vector<std::string> events;
    } cases[] = {
        {false,
         "Mail//Posts",
         app::ScanPasses::Settings,
         {"open", "pass L- Accessing E-mail Software...", "close"}},
        {true,
         "Mail//Posts",
         app::ScanPasses::Settings,
         {"open", "pass L- Accessing E-mail Software...", "pass -U Accessing E-mail Software...", "close"}},
        {true, "", app::ScanPasses::Settings, {"open", "pass L- Accessing E-mail Software...", "close"}},
        {true,
         "Mail//Lists",
         app::ScanPasses::Settings,
         {"open", "pass LU Accessing E-mail Software...", "close"}},
        {true,
         "Mail//Lists",
         app::ScanPasses::ListOnly,
         {"open", "pass L- Accessing E-mail Software...", "close"}},
        {true,
         "Mail//Posts",
         app::ScanPasses::PostingsOnly,
         {"open", "pass -U Accessing E-mail Software...", "close"}},
    };
    for (const auto &c : cases) {
        // One Application serves every case, so events is cleared each time.
        events.clear();
        app->settings.UserSending = c.userSending;
        app->settings.UserSendingFolder = c.postFolder;
        app::ScanResult r = scan(c.passes);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.failed) << c.postFolder;
        EXPECT_EQ(events, c.events) << c.userSending << " " << c.postFolder;
    }
}

TEST_F(ScanCommandTest, NoListFolderAndAFailingPass) {
    // With RetrieveMethod 0 this value counts as no folder chosen: the scan does not start, yet
    // the window still opens and closes.
    app->settings.MailingListFolder = "Default Folder (Inbox)";
    op.expect(
        BoxKind::Information, Buttons::Ok,
        "You have not specified the mailing list folder that you wish to scan under View|Options, Scanning.",
        Answer::Ok);
    app::ScanResult r = scan();
    EXPECT_FALSE(r.started);
    EXPECT_EQ(events, (std::vector<std::string>{"open", "close"}));

    // The list pass fails (its folder is missing); the postings pass still runs.
    events.clear();
    app->settings.MailingListFolder = "Mail//Gone";
    app->settings.UserSending = true;
    app->settings.UserSendingFolder = "Mail//Posts";
    // The two boxes come in this order: the warning names the last part of the folder, then the
    // confirmation names the whole setting. The list pass fails, the postings pass runs, and the
    // events are open, two passes and close.
    op.expect(BoxKind::Warning, Buttons::Ok, "The folder, Gone, could not be opened", Answer::Ok)
        .expect(BoxKind::Confirmation, Buttons::Ok, "The folder, Mail//Gone, cannot be found.", Answer::Ok);
    r = scan();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(events.size(), 4u);

    // The default inbox needs no folder; its window keeps the first label.
    events.clear();
    app->settings.UserSending = false;
    // RetrieveMethod 1 reads the default inbox, so the missing folder no longer matters.
    app->settings.RetrieveMethod = 1;
    r = scan();
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(events, (std::vector<std::string>{"open", "pass L- Accessing Mail Store Entries...", "close"}));
}

TEST(ScanTimer, Rules) {
    TempDir dir;
    core::Settings s{dir.path(), dir.path()};
    s.AutoScanStartUp = false;
    s.AutoScanDelayed = false;
    // With AutoScanStartUp off and AutoScanDelayed off there is no timer.
    EXPECT_FALSE(app::scanTimerInterval(s, true));
    s.AutoScanStartUp = true;
    // With AutoScanStartUp set and the second argument true, the interval is 250; with false it is
    // none.
    EXPECT_EQ(app::scanTimerInterval(s, true), 250);
    EXPECT_FALSE(app::scanTimerInterval(s, false));
    s.AutoScanDelayed = true;
    s.AutoScanDelayedTime = 15;
    // The delay setting is in minutes: 15 gives 900000 ms.
    EXPECT_EQ(app::scanTimerInterval(s, false), 15 * 60000);
    // In both cases shown, the result follows the argument.
    EXPECT_TRUE(app::tmrGetEntriesTimer(true));
    EXPECT_FALSE(app::tmrGetEntriesTimer(false));
}
