// The application's list work on either engine: a scan of a small Maildir list folder (a
// subscription, an unsubscription, a bounce) with the same outcomes, the same entries and statistics
// that equal the entries' changes; a scan batch kept whole or not at all, and not done again after
// its last commit failed; a classified message and a dry run; the group list built from the entries'
// groups.
#include "app/application.h"
#include "app/classify_messages.h"
#include "app/scan_command.h"
#include "incoming/scan/scan_journal.h"
#include "listdb/sql.h"
#include "options/list_editing.h"
#include "support/cli_runner.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>

using namespace orv;
using namespace orv::test;

namespace {
// Each test runs once for every engine in kEngines. home holds the list made by the command line,
// and mail is a Maildir whose .Lists subfolder receives the list's messages.
struct ListOnEngine : ::testing::TestWithParam<Engine> {
    TempDir home, mail;
    ScriptedOperator op;
    std::unique_ptr<app::Application> app;

    void SetUp() override {
        // Maildir needs cur, new and tmp at its top and in each subfolder; the mkdir results are
        // not checked.
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        // The command line's add creates the home's database with zed as its one entry before the
        // Application opens it.
        ASSERT_EQ(runOrvantis(home.path(), {"--yes", "add", "zed@example.com"}).exitCode, 0);
        app = std::make_unique<app::Application>(op, home.path());
        ASSERT_EQ(app->openEntries(), app::Application::ListOpened::Opened);
        // The engine is switched only after the list has opened through the home's own database.
        useEngine(app->db, GetParam());
        app->settings.MailStore.Path = mail.path();
        app->settings.MailingListFolder = "Mail//Lists";
        app->settings.RetrieveMethod = 0;
        app->settings.FailedMail = true; // delivery reports are read as bounces
        app->settings.BounceMax = 0;     // bounces are counted, nobody removed
        // Only the PostgreSQL run inserts zed here. Every expected list below holds zed, so both
        // engines start from zed, bob and alice.
        if (GetParam() == Engine::PostgreSQL)
            app->db.store().insertEntry("zed@example.com", "Default", "", "", {}, true,
                                        "2026-12-01 10:00:00");
        for (const char *member : {"bob@example.com", "alice@example.com"})
            app->db.store().insertEntry(member, "", "", "", {}, true, "2026-12-01 10:00:00");
    }
    void TearDown() override { op.verifyDone(); }

    // n keeps the Maildir file names distinct and in order: n = 3 gives 1700000003.M1P1.host.
    void deliver(int n, const std::string &bytes) {
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host", bytes);
    }
    // Builds a minimal message with CRLF line ends; the subject carries the list command.
    void deliver(int n, const std::string &from, const std::string &subject) {
        deliver(n, "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
                       "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
    }
    // The day rows' subscribes, unsubscribes and bounces summed.
    std::array<long long, 3> statSums() {
        std::array<long long, 3> sums{};
        for (const auto &day : app->db.store().dailyRows(""))
            sums = {sums[0] + day.Subscribes, sums[1] + day.Unsubscribes, sums[2] + day.Bounces};
        return sums;
    }
    // "address:bounces" of every entry, by address.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        // bounceInfo is dereferenced, so every listed entry must have bounce data. The result is
        // sorted so that comparisons do not depend on the engine's row order.
        for (const std::string &a : app->db.store().entryAddresses(nullptr))
            out.push_back(a + ":" + std::to_string(app->db.store().bounceInfo(a)->Bounces));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// engineName gives each instance a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, ListOnEngine, kEngines, engineName);
} // namespace

TEST_P(ListOnEngine, SubscribeUnsubscribeAndBounceWithTheirStatistics) {
    deliver(1, "ann@example.com", "subscribe");
    deliver(2, "bob@example.com", "unsubscribe");
    // The fixture's delivery report is read in binary so its bytes reach the folder unchanged.
    // With FailedMail set it is counted as a bounce.
    std::ifstream in(std::string(ORV_FIXTURES) + "/bounces/postfix_dsn.eml", std::ios::binary);
    std::ostringstream bounce;
    bounce << in.rdbuf();
    deliver(3, bounce.str());

    // The totals are taken after SetUp's inserts, so only the scan's own changes are measured.
    const auto before = statSums();
    app::ScanCommand scan(*app);
    app::ScanResult r = scan.btngetoutlookClick(app::ScanPasses::ListOnly);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.counts.outcomes["subscribe"], 1);
    EXPECT_EQ(r.counts.outcomes["unsubscribe"], 1);
    EXPECT_EQ(r.counts.outcomes["bounce"], 1);

    // bob is gone, ann is added, and alice carries the one bounce, so the fixture report must name
    // alice. BounceMax 0 keeps alice on the list.
    const std::vector<std::string> after = {"alice@example.com:1", "ann@example.com:0", "zed@example.com:0"};
    EXPECT_EQ(entries(), after);
    const auto sums = statSums();
    // Each counter rose by exactly one: the statistics match the entries' changes.
    EXPECT_EQ(sums[0] - before[0], 1);
    EXPECT_EQ(sums[1] - before[1], 1);
    EXPECT_EQ(sums[2] - before[2], 1);

    // A second scan finds nothing left to do and changes nothing.
    r = app::ScanCommand(*app).btngetoutlookClick(app::ScanPasses::ListOnly);
    // The messages handled by the first scan are not acted on again: no new subscribe, and the
    // entries and totals are the same.
    EXPECT_EQ(r.counts.outcomes["subscribe"], 0);
    EXPECT_EQ(entries(), after);
    EXPECT_EQ(statSums(), sums);
}

TEST_P(ListOnEngine, GroupListBuiltFromTheEntriesGroups) {
    // Groups differing only in case, one with a control character, and one new group.
    for (auto [item, group] : {std::pair{"a@example.com", "News"},
                               {"b@example.com", "sales"},
                               {"c@example.com", "NEWS"},
                               {"d@example.com", "bad\x01group"},
                               {"e@example.com", "Staff"}})
        app->db.store().insertEntry(item, group, "", "", {}, true, "2026-12-01 10:00:00");
    const char *question = "This process will add all the groups in your current database to your group "
                           "list.\r\n\r\nDo you want to clear the entries currently in your group list?";
    std::vector<std::string> groups = {"old"};
    // Yes clears "old". The result is lowercased, merged without duplicates and sorted, and it
    // drops the group with the control character. It also holds default from zed.
    op.expect(core::BoxKind::Confirmation, core::Buttons::YesNoCancel, question, core::Answer::Yes);
    ASSERT_TRUE(options::buildGroupList(*app, groups));
    EXPECT_EQ(groups, (std::vector<std::string>{"default", "news", "sales", "staff"})) << "zed's group too";

    groups = {"old", "Sales"};
    // No keeps the existing items as written. "Sales" then stands for b's "sales", and "old" sorts
    // between news and Sales regardless of case.
    op.expect(core::BoxKind::Confirmation, core::Buttons::YesNoCancel, question, core::Answer::No);
    ASSERT_TRUE(options::buildGroupList(*app, groups));
    EXPECT_EQ(groups, (std::vector<std::string>{"default", "news", "old", "Sales", "staff"}));
}

TEST_P(ListOnEngine, AScanBatchCommitsItsRequestsWithTheirStatisticsOrNothing) {
    const auto before = statSums();
    // Runs one subscribe request under the given key inside the journal's batch: the entry is
    // inserted with CountStats, and the request reports a handled Subscribe. The recovered flag is
    // not checked.
    auto subscribeIn = [&](incoming::ScanJournal &journal, const std::string &key, const std::string &email) {
        bool recovered = false;
        return journal.carryOut(
            key,
            [&] {
                app->entries->insertentry({.Email = email, .CountStats = true});
                incoming::Classification c;
                c.handled = true;
                c.outcome = incoming::Outcome::Subscribe;
                return c;
            },
            recovered);
    };
    {
        // The journal is given the statistics and the store, so one batch covers the entry and its
        // day count.
        incoming::ScanJournal journal(app->db.handle(), app->db.folder(), 1'800'000'000, &app->stats,
                                      &app->db.store());
        journal.begin();
        subscribeIn(journal, "id:1", "kept@example.com");
        journal.commit();
        journal.begin();
        subscribeIn(journal, "id:2", "dropped@example.com");
        // kept's batch committed before this one began. The rollback drops both the entry and its
        // statistic.
        journal.rollback(); // the program stops before the batch commits
    }
    EXPECT_TRUE(app->db.store().findEntry("kept@example.com", nullptr));
    EXPECT_FALSE(app->db.store().findEntry("dropped@example.com", nullptr));
    EXPECT_EQ(statSums()[0] - before[0], 1) << "the rolled-back request is not counted";
}

// The home's own files commit after the list's changes; here their commit fails (another program
// holds mailout.DAT), as a crash between the two commits would leave it. The next scan must not do
// the requests again: the bounce counts once, the statistics equal the entries' changes.
TEST_P(ListOnEngine, AScanWhoseLastCommitFailsIsNotDoneTwice) {
    // A scan of the empty folder makes mailout.DAT, the file the reader below locks.
    app::ScanCommand(*app).btngetoutlookClick(app::ScanPasses::ListOnly); // makes the home's outbox
    deliver(1, "ann@example.com", "subscribe");
    std::ifstream in(std::string(ORV_FIXTURES) + "/bounces/postfix_dsn.eml", std::ios::binary);
    std::ostringstream bounce;
    bounce << in.rdbuf();
    deliver(2, bounce.str());
    const auto before = statSums();
    {
        sqlite3 *reader = nullptr;
        app::ScanCommand failing(*app);
        // current is called for each message. The null check opens the reader only once, so the
        // lock is taken while the scan is already under way.
        failing.current = [&](const incoming::CurrentMessage &) {
            if (reader)
                return;
            // Taken once the scan runs: a read lock on the outbox bars the batch's commit there.
            ASSERT_EQ(sqlite3_open((app->db.folder() + "mailout.DAT").c_str(), &reader), SQLITE_OK);
            listdb::exec(reader, "BEGIN");
            // A read inside BEGIN takes SQLite's shared lock, which keeps the scan's commit to
            // mailout.DAT from taking its exclusive lock.
            listdb::queryInt(reader, "SELECT count(*) FROM sqlite_master");
            // With no busy wait the commit fails at once with "database is locked", the text of
            // the expected warning.
            sqlite3_busy_timeout(app->db.handle(), 0); // no waiting for it
        };
        op.expect(core::BoxKind::Warning, core::Buttons::Ok,
                  "An error was encountered accessing your Mail Software: database is locked",
                  core::Answer::Ok);
        failing.btngetoutlookClick(app::ScanPasses::ListOnly);
        // Closing the reader releases the lock before the next scan.
        sqlite3_close_v2(reader);
    }
    app::ScanResult r = app::ScanCommand(*app).btngetoutlookClick(app::ScanPasses::ListOnly);
    EXPECT_FALSE(r.failed);
    // The two messages are either handled again or recognised as already done. The sum allows
    // either split, while the entries and totals below show that nothing was counted twice.
    EXPECT_EQ(r.counts.outcomes["subscribe"] + r.counts.outcomes["bounce"] + r.counts.alreadyDone, 2);
    EXPECT_EQ(entries(), (std::vector<std::string>{"alice@example.com:1", "ann@example.com:0",
                                                   "bob@example.com:0", "zed@example.com:0"}));
    const auto sums = statSums();
    // Across both scans the subscribes and the bounces each rose by exactly one.
    EXPECT_EQ(sums[0] - before[0], 1);
    EXPECT_EQ(sums[2] - before[2], 1);
}

TEST_P(ListOnEngine, ClassifiedMessagesChangeTheListUnlessADryRun) {
    const auto before = statSums();
    const std::string subscribe = "From: ann@example.com\r\nTo: list@example.org\r\nSubject: subscribe\r\n"
                                  "Date: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n";
    {
        app::ClassifyMessages dry(*app, true);
        auto r = dry.classifyMessage(subscribe);
        EXPECT_EQ(r.classification.outcome, incoming::Outcome::Subscribe);
    }
    EXPECT_FALSE(app->db.store().findEntry("ann@example.com", nullptr)) << "a dry run changes nothing";
    EXPECT_EQ(statSums(), before);
    {
        app::ClassifyMessages real(*app, false);
        auto r = real.classifyMessage(subscribe);
        // An empty error means the real run completed the request.
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.classification.outcome, incoming::Outcome::Subscribe);
    }
    EXPECT_TRUE(app->db.store().findEntry("ann@example.com", nullptr));
    EXPECT_EQ(statSums()[0] - before[0], 1);
}
