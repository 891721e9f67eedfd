// Database maintenance: the questions and their order, the repair log, the progress scale, space
// reclaimed by optimising, the recent-databases list and renaming.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/database.h"
#include "listdb/maintenance.h"
#include "listdb/open_database.h"
#include "listdb/recent_databases.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orv::listdb;
using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// A scripted operator that also keeps every percentage the progress window showed.
struct RecordingOperator : ScriptedOperator {
    // Only calls that carried a percentage are kept, in arrival order, so a test can check that
    // the scale never goes backwards and ends at 100.
    std::vector<int> percents;
    void progressUpdated(const std::string &message, std::optional<int> percent) override {
        ScriptedOperator::progressUpdated(message, percent);
        if (percent)
            percents.push_back(*percent);
    }
};

// Creates each table of kOpenOrder in its own file, switched to WAL journalling. The file name is
// appended to folder directly, so folder must already end in a separator.
void createDatabase(const std::string &folder) {
    for (TableId t : kOpenOrder) {
        sqlite3 *c = openFileConnection(folder + tableDef(t).file, true);
        createTableIn(c, "main", t);
        exec(c, "PRAGMA journal_mode=WAL");
        closeConnection(c);
    }
}

// Each test gets a fresh temporary folder whose tables are all created and open. ctx joins the
// recording operator, progress and logs and has no settings. It is a member, so a test can set its
// view callbacks before calling.
struct MaintFixture : ::testing::Test {
    TempDir dir;
    Database db;
    RecordingOperator op;
    orv::core::Progress progress{op};
    orv::core::Logs logs;
    Services ctx{op, progress, nullptr, &logs};

    // The maintenance log is pointed at the database folder and switched on, so repair lines land
    // in log.txt where repairLog reads them back.
    void SetUp() override {
        createDatabase(dir.path());
        db.setFolder(dir.path());
        db.Opentables();
        logs.setDatabaseFolder(dir.path());
        logs.setMaintainLog(true);
    }
    bool allOpen() const {
        for (TableId t : kOpenOrder)
            if (!db.tableOpen(t))
                return false;
        return true;
    }
    // The repair log lines of log.txt without their time stamps.
    std::vector<std::string> repairLog() const {
        std::vector<std::string> out;
        if (!dir.exists("log.txt"))
            return out;
        for (const auto &l : dir.lines("log.txt")) {
            auto at = l.find("Repair of ");
            if (at != std::string::npos)
                out.push_back(l.substr(at));
        }
        return out;
    }
};

} // namespace

// Entries takes the first 700 steps of the 0..1100 scale and each later table 100, in the order
// Entries, Stats, MailLog, GroupStats, Schedule. So Entries at 50% is 350, Stats at 40% is 700 +
// 40 = 740, MailLog full is 900, GroupStats at 1% is 901, and Schedule full is 1100.
TEST(MaintenanceProgress, OneScaleOf1100OverTheFiveTables) {
    struct Case {
        TableId t;
        int percent, position;
    } cases[] = {{TableId::Entries, 0, 0},      {TableId::Entries, 50, 350},  {TableId::Entries, 100, 700},
                 {TableId::Stats, 40, 740},     {TableId::MailLog, 100, 900}, {TableId::GroupStats, 1, 901},
                 {TableId::Schedule, 100, 1100}};
    for (const auto &c : cases)
        EXPECT_EQ(maintenanceProgressPosition(c.t, c.percent), c.position) << c.percent;
}

// Answering No to the question must leave everything as it was: no progress window is opened, all
// tables stay open, and log.txt gets no repair line.
TEST_F(MaintFixture, RepairDeclinedDoesNothing) {
    op.expect(BoxKind::Confirmation, Buttons::YesNo, kRepairQuestion, Answer::No);
    EXPECT_EQ(RepairDatabase(db, ctx, true), RepairOutcome::Declined);
    op.verifyDone();
    EXPECT_EQ(op.progressOpenCount, 0);
    EXPECT_TRUE(allOpen());
    EXPECT_TRUE(repairLog().empty());
}

TEST_F(MaintFixture, RepairChecksEveryTableInOrderAndReopensThem) {
    op.expect(BoxKind::Confirmation, Buttons::YesNo, kRepairQuestion, Answer::Yes)
        .expect(BoxKind::Information, Buttons::Ok, kRepairDoneText, Answer::Ok);
    EXPECT_EQ(RepairDatabase(db, ctx, true), RepairOutcome::Completed);
    op.verifyDone();
    auto log = repairLog();
    ASSERT_EQ(log.size(), 5u);
    const char *order[] = {"mailist.DAT", "mailstat.DAT", "maillog.DAT", "mailsubs.DAT", "mailschd.dat"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(log[i].rfind(std::string("Repair of ") + order[i] + ": ", 0), 0u) << log[i];
    EXPECT_EQ(op.progressMessages, std::vector<std::string>{"Repairing Database"});
    EXPECT_FALSE(op.progressCancellable);
    EXPECT_FALSE(op.progressOpen);
    ASSERT_FALSE(op.percents.empty());
    EXPECT_TRUE(std::is_sorted(op.percents.begin(), op.percents.end()));
    EXPECT_EQ(op.percents.back(), 100);
    EXPECT_TRUE(allOpen());
}

// A row is written first so the rebuild can be shown to keep it. Overwriting the first 16 bytes of
// mailstat.DAT spoils the SQLite file header while leaving the pages behind it intact.
TEST_F(MaintFixture, RepairRebuildsADamagedTableAndLogsIt) {
    exec(db.handle(), "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) "
                      "VALUES ('2025-01-02', 3, 1, 0, 10)");
    db.Closetables();
    {
        std::fstream f(dir.file("mailstat.DAT"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        f.write("this is no table", 16); // the file header
    }
    op.expect(BoxKind::Information, Buttons::Ok, kRepairDoneText, Answer::Ok);
    EXPECT_EQ(RepairDatabase(db, ctx, false),
              RepairOutcome::Completed); // as from the failure path of opening: no question
    op.verifyDone();
    // Damage is shown by a mailstat line whose text is anything other than "no damage found".
    bool damageLogged = false;
    for (const auto &l : repairLog())
        damageLogged = damageLogged || (l.rfind("Repair of mailstat.DAT: ", 0) == 0 &&
                                        l.find("no damage found") == std::string::npos);
    EXPECT_TRUE(damageLogged);
    EXPECT_FALSE(allOpen()); // closed before, closed after: opening is the caller's
    db.Opentables();
    EXPECT_EQ(queryInt(db.handle(), "SELECT Subscribes FROM mailstat WHERE Date = '2025-01-02'"), 3);
}

// With locking_mode=EXCLUSIVE, SQLite keeps the write lock taken by BEGIN EXCLUSIVE after COMMIT
// until the connection closes, so the repair cannot read mailschd.dat. It is the last file in the
// order, which is why four log lines are still expected.
TEST_F(MaintFixture, RepairThatCannotReadATableReportsTheError) {
    db.Closetables();
    sqlite3 *other = openFileConnection(dir.file("mailschd.dat"), false); // another program holds it
    exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
    op.expect(BoxKind::Warning, Buttons::Ok, kRepairErrorText, Answer::Ok, true);
    EXPECT_EQ(RepairDatabase(db, ctx, false), RepairOutcome::Failed);
    closeConnection(other);
    op.verifyDone();
    EXPECT_EQ(repairLog().size(), 4u); // the four tables before it were checked
    EXPECT_FALSE(op.progressOpen);
}

// Cancelling the optimise question after a repair that was accepted still returns true and leaves
// the repair done. The views are detached once and attached again once, and no optimising progress
// message appears.
TEST_F(MaintFixture, OptimiseCancelledStillRepairsAndReopens) {
    op.expect(BoxKind::Confirmation, Buttons::YesNo, kRepairQuestion, Answer::Yes)
        .expect(BoxKind::Information, Buttons::Ok, kRepairDoneText, Answer::Ok)
        .expect(BoxKind::Information, Buttons::OkCancel, kOptimiseQuestion, Answer::Cancel);
    int detached = 0, attached = 0;
    ctx.detachViews = [&] { ++detached; };
    ctx.attachViews = [&] { ++attached; };
    EXPECT_TRUE(OptimiseDatabase(db, ctx, true));
    op.verifyDone();
    EXPECT_EQ(repairLog().size(), 5u);
    EXPECT_EQ(op.progressMessages, std::vector<std::string>{"Repairing Database"});
    EXPECT_TRUE(allOpen());
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(attached, 1);
}

// 400 rows of 2000 bytes are written in one transaction, with the statement reset before each new
// bind. All but one row are then deleted, so the file keeps free pages that only optimising gives
// back.
TEST_F(MaintFixture, OptimiseReclaimsSpaceAndKeepsRows) {
    {
        Transaction tx(db.handle());
        Statement ins(db.handle(), "INSERT INTO maillog (Subject, Body) VALUES (?, ?)");
        for (int i = 0; i < 400; ++i) {
            ins.bind(1, "s" + std::to_string(i)).bind(2, std::string(2000, 'x'));
            ins.run();
            ins.reset();
        }
        tx.commit();
    }
    exec(db.handle(), "DELETE FROM maillog WHERE Subject <> 's7'");
    // flush is called before both size readings, so the two files are measured in the same state.
    db.flush();
    const auto before = fs::file_size(dir.file("maillog.DAT"));

    // Repair is declined here, so only the optimise runs. It must shrink the file below a quarter
    // of its size while keeping the one remaining row.
    op.expect(BoxKind::Confirmation, Buttons::YesNo, kRepairQuestion, Answer::No)
        .expect(BoxKind::Information, Buttons::OkCancel, kOptimiseQuestion, Answer::Ok);
    EXPECT_TRUE(OptimiseDatabase(db, ctx, true));
    op.verifyDone();
    EXPECT_TRUE(allOpen());
    db.flush();
    EXPECT_LT(fs::file_size(dir.file("maillog.DAT")), before / 4);
    EXPECT_EQ(queryInt(db.handle(), "SELECT count(*) FROM maillog"), 1);
    EXPECT_EQ(op.progressMessages, std::vector<std::string>{"Optimizing Database"});
    EXPECT_FALSE(op.progressOpen);
}

// The first prompt returns a name and it is taken. The second returns nullopt, as a cancelled
// input does, and RenameDatabase returns false with the name left as it was.
TEST_F(MaintFixture, RenameTakesTheAnswerOrKeepsTheName) {
    db.DatabaseName = "Default Database";
    op.expectInput("Database Name", std::string("Club News")).expectInput("Database Name", std::nullopt);
    EXPECT_TRUE(RenameDatabase(db, op));
    EXPECT_EQ(db.DatabaseName, "Club News");
    EXPECT_FALSE(RenameDatabase(db, op));
    EXPECT_EQ(db.DatabaseName, "Club News");
    op.verifyDone();
}

// --- recent databases ---------------------------------------------------------------------------

namespace {
// Stands in for the two folder checks. withDatabase says which folders hold a database, and names
// gives a folder's database name, empty if none. "/broken/" makes the name lookup throw.
struct FakeFolders {
    std::set<std::string> withDatabase;
    std::map<std::string, std::string> names;
    RecentDatabases list() {
        return RecentDatabases([this](const std::string &f) { return withDatabase.count(f) > 0; },
                               [this](const std::string &f) {
                                   if (f == "/broken/")
                                       throw std::runtime_error("unreadable");
                                   auto it = names.find(f);
                                   return it == names.end() ? std::string() : it->second;
                               });
    }
};
std::string folderN(int n) {
    return "/lists/db" + std::to_string(n) + "/";
}
} // namespace

// The list holds at most ten folders with the newest first, and the eleventh addition drops db1.
// Re-adding a folder that differs only in letter case removes the old entry and puts the new
// spelling on top, so the list stays at ten.
TEST(RecentDatabases, EleventhDropsTheOldestAndReopeningMovesToTheTop) {
    FakeFolders ff;
    auto recent = ff.list();
    for (int n = 1; n <= 11; ++n)
        recent.AddPathToRecent(folderN(n));
    ASSERT_EQ(recent.folders().size(), 10u);
    EXPECT_EQ(recent.folders().front(), folderN(11));
    EXPECT_EQ(recent.folders().back(), folderN(2)); // db1 dropped

    recent.AddPathToRecent("/LISTS/DB5/"); // the same folder in other letter case
    ASSERT_EQ(recent.folders().size(), 10u);
    EXPECT_EQ(recent.folders().front(), "/LISTS/DB5/");
    EXPECT_EQ(std::count_if(recent.folders().begin(), recent.folders().end(),
                            [](const std::string &f) { return f == folderN(5); }),
              0);
    EXPECT_EQ(recent.folders().back(), folderN(2));

    recent.AddPathToRecent(""); // ignored
    EXPECT_EQ(recent.folders().front(), "/LISTS/DB5/");
}

// The listener is called on every addition, four in all. The list is now /a/, /broken/, /b/, /c/,
// newest first.
TEST(RecentDatabases, MenuCaptionsPruningAndEnabling) {
    FakeFolders ff;
    ff.withDatabase = {"/a/", "/c/", "/broken/"};
    ff.names["/a/"] = "Club News";
    auto recent = ff.list();
    std::vector<RecentMenu> shown;
    recent.setMenuListener([&](const RecentMenu &m) { shown.push_back(m); });
    recent.AddPathToRecent("/c/");
    EXPECT_FALSE(shown.back().enabled); // only the open database
    recent.AddPathToRecent("/b/");
    recent.AddPathToRecent("/broken/");
    recent.AddPathToRecent("/a/");
    ASSERT_EQ(shown.size(), 4u);

    // The menu items skip "/broken/" because its name lookup throws, yet the folder stays in the
    // list. A folder with a name is captioned "name (folder)", and one without is captioned by its
    // folder alone.
    RecentMenu all = recent.UpdateRecentList(false);
    ASSERT_EQ(all.items.size(), 3u); // the failing entry is skipped, but stays listed
    EXPECT_EQ(all.items[0].caption, "Club News (/a/)");
    EXPECT_EQ(all.items[0].folder, "/a/");
    EXPECT_EQ(all.items[1].caption, "/b/");
    EXPECT_EQ(all.items[2].caption, "/c/");
    EXPECT_TRUE(all.enabled);
    EXPECT_EQ(recent.folders().size(), 4u);

    // Pruning drops only folders without a database. "/broken/" does hold one, so it stays.
    RecentMenu pruned = recent.UpdateRecentList(true); // /b/ holds no database any more
    EXPECT_EQ(recent.folders(), (std::vector<std::string>{"/a/", "/broken/", "/c/"}));
    EXPECT_EQ(pruned.items.size(), 2u);
}

// load drops surrounding spaces, CR characters and blank lines. Pruning then removes /x/ and /y/,
// which hold no database, leaving db1 and db2 newest first. save writes one folder per line with
// plain LF endings.
TEST(RecentDatabases, FileRoundTripAndRealFolders) {
    TempDir home;
    home.write("recent.txt", "/x/\r\n\r\n  /y/  \r\n");
    fs::create_directories(home.file("db1"));
    createDatabase(home.file("db1/"));
    home.write("db1/DBInfo.ddt", "[Information]\nRecords=3\nDatabaseName=Members\nGroups=1\n");
    fs::create_directories(home.file("db2"));
    createDatabase(home.file("db2/"));

    RecentDatabases recent; // the real folder checks
    recent.load(home.file("recent.txt"));
    EXPECT_EQ(recent.folders(), (std::vector<std::string>{"/x/", "/y/"}));
    recent.AddPathToRecent(home.file("db2/"));
    recent.AddPathToRecent(home.file("db1/"));
    auto menu = recent.UpdateRecentList(true);
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].caption, "Members (" + home.file("db1/") + ")");
    EXPECT_EQ(menu.items[1].caption, home.file("db2/")); // no DBInfo.ddt: the folder alone
    EXPECT_EQ(GetDBName(home.file("db2/")), "");

    ASSERT_TRUE(recent.save(home.file("recent.txt")));
    EXPECT_EQ(home.read("recent.txt"), home.file("db1/") + "\n" + home.file("db2/") + "\n");
}

// A successful reopen records the folder through db.AddPathToRecent. For a folder that no longer
// holds a database, Ok on the notice asks for a refresh and Cancel gives NotOpened. Either way the
// database already open stays open.
TEST(RecentDatabases, ChoosingAnItemOpensItOrAsksToRefresh) {
    TempDir home;
    fs::create_directories(home.file("Config"));
    fs::create_directories(home.file("a"));
    createDatabase(home.file("a/"));
    ScriptedOperator op;
    orv::core::Progress progress{op};
    orv::core::Settings settings{home.path(), home.file("Config/")};
    orv::core::Logs logs;
    Database db;
    Services ctx{op, progress, &settings, &logs};
    RecentDatabases recent;
    db.AddPathToRecent = [&](const std::string &f) { recent.AddPathToRecent(f); };

    EXPECT_EQ(reopenRecentDatabase(db, ctx, home.file("a/")), ReopenOutcome::Opened);
    EXPECT_EQ(db.folder(), home.file("a/"));
    EXPECT_EQ(recent.folders(), std::vector<std::string>{home.file("a/")});

    op.expect(BoxKind::Information, Buttons::OkCancel, kRecentMissingText, Answer::Ok)
        .expect(BoxKind::Information, Buttons::OkCancel, kRecentMissingText, Answer::Cancel);
    EXPECT_EQ(reopenRecentDatabase(db, ctx, home.file("gone/")), ReopenOutcome::RefreshRequested);
    EXPECT_EQ(reopenRecentDatabase(db, ctx, home.file("gone/")), ReopenOutcome::NotOpened);
    op.verifyDone();
    EXPECT_TRUE(db.DatabaseOpen); // the open database stays open
    EXPECT_EQ(db.folder(), home.file("a/"));
}
