// Log files: switches, line formats stamped by the application's clock, the errors-viewer hook,
// record files.
#include "core/clock.h"
#include "core/files.h"
#include "core/logs.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace orv;

// Time stamps are local time: the tests read them in UTC.
static const int kUtc = (setenv("TZ", "UTC", 1), tzset(), 0);

TEST(Logs, NothingWrittenWhenBothSwitchesAreOff) {
    test::TempDir dir;
    core::Logs logs;
    logs.setAppPath(dir.path());
    logs.setDatabaseFolder(dir.path());
    logs.AddToLog("ADD a@b.com default");
    logs.debug("Routine", "step");
    EXPECT_FALSE(dir.exists("log.txt"));
    EXPECT_FALSE(dir.exists("Debuglog.txt"));
}

TEST(Logs, ChangeLogAndDebugLogFormats) {
    test::TempDir dir;
    core::FixedClock clock(1772355907); // 2026-03-01 09:05:07 UTC
    core::Logs logs;
    logs.setClock(clock);
    logs.setAppPath(dir.path());
    logs.setDatabaseFolder(dir.path());
    logs.setMaintainLog(true);
    logs.setDebugLogging(true);
    logs.AddToLog("Changed Email Address a@b.com to c@d.com");
    logs.debug("CommenceTimer", "End");
    clock.set(1772355907 + 3600);
    logs.debug("Later", "step");
    EXPECT_EQ(dir.lines("log.txt"),
              std::vector<std::string>{"2026-03-01 09:05:07  -  Changed Email Address a@b.com to c@d.com"});
    EXPECT_EQ(
        dir.lines("Debuglog.txt"),
        (std::vector<std::string>{"2026-03-01 09:05:07  -  LOGGING: Changed Email Address a@b.com to c@d.com",
                                  "2026-03-01 09:05:07  -  DEBUG: [CommenceTimer] End",
                                  "2026-03-01 10:05:07  -  DEBUG: [Later] step"}));
}

TEST(Logs, ErrorsListLinesAndViewerHook) {
    test::TempDir dir;
    core::Logs logs;
    logs.setDatabaseFolder(dir.path());
    logs.AddToErrorsList(core::ErrorKind::Add, "a@b.com", "");
    logs.AddToErrorsList(core::ErrorKind::Remove, "a@b.com", "news");
    logs.AddToErrorsList(core::ErrorKind::Modify, "old@b.com", "new@b.com");
    logs.AddToErrorsList(core::ErrorKind::Add, "", "news"); // no address: nothing
    EXPECT_EQ(dir.lines("Errors.txt"),
              (std::vector<std::string>{"ADD a@b.com", "REMOVE a@b.com news", "MODIFY old@b.com new@b.com"}));

    std::vector<std::string> viewer;
    logs.setErrorsViewer([&](const std::string &l) { viewer.push_back(l); });
    logs.AddToErrorsList(core::ErrorKind::Add, "x@y.org", "default");
    EXPECT_EQ(viewer, std::vector<std::string>{"ADD x@y.org default"});
    EXPECT_EQ(dir.lines("Errors.txt").size(), 3u);
}

// A list that keeps its own error list takes the lines; one it could not keep stays in Errors.txt.
TEST(Logs, ErrorsKeeperTakesLinesAndFallsBackToTheFile) {
    test::TempDir dir;
    core::Logs logs;
    logs.setDatabaseFolder(dir.path());
    std::vector<std::string> kept;
    bool reachable = true;
    logs.setErrorsKeeper([&](const std::string &l) {
        if (reachable)
            kept.push_back(l);
        return reachable;
    });
    logs.AddToErrorsList(core::ErrorKind::Add, "a@b.com", "news");
    reachable = false;
    logs.AddToErrorsList(core::ErrorKind::Remove, "c@d.com", "");
    EXPECT_EQ(kept, std::vector<std::string>{"ADD a@b.com news"});
    EXPECT_EQ(dir.lines("Errors.txt"), std::vector<std::string>{"REMOVE c@d.com"});
}

TEST(Logs, RecordFilesAndSilentFailures) {
    test::TempDir dir;
    core::Logs logs;
    logs.setDatabaseFolder(dir.path());
    logs.AddToRecordFile("gone@b.com", false);
    logs.AddToRecordFile("bounced@b.com", true);
    EXPECT_EQ(dir.lines("Removed.txt"), std::vector<std::string>{"gone@b.com"});
    EXPECT_EQ(dir.lines("Bounced.txt"), std::vector<std::string>{"bounced@b.com"});

    logs.setDatabaseFolder(dir.path() + "missing/");
    logs.setMaintainLog(true);
    logs.AddToLog("goes nowhere"); // must not throw or create the folder
    EXPECT_FALSE(dir.exists("missing"));
}

TEST(Logs, ARunHoldsTheFilesOpenAndWritesTheChangeLogAtEachFlush) {
    test::TempDir dir;
    core::Logs logs;
    logs.setAppPath(dir.path());
    logs.setDatabaseFolder(dir.path());
    logs.setMaintainLog(true);
    logs.setDebugLogging(true);
    logs.beginRun();
    logs.AddToLog("ADD a@b.com default");
    logs.AddToErrorsList(core::ErrorKind::Add, "bad@", "");
    logs.AddToRecordFile("gone@b.com", false);
    // The change log and the record files wait for the flush (or are taken into the batch's
    // transaction); the error list gets its line at once.
    EXPECT_FALSE(dir.exists("log.txt"));
    EXPECT_FALSE(dir.exists("Removed.txt"));
    EXPECT_EQ(dir.lines("Errors.txt"), std::vector<std::string>{"ADD bad@"});
    ASSERT_EQ(dir.lines("Debuglog.txt").size(), 1u);
    logs.flushRun();
    ASSERT_EQ(dir.lines("log.txt").size(), 1u);
    EXPECT_EQ(dir.lines("Removed.txt"), std::vector<std::string>{"gone@b.com"});

    // Files deleted while the run holds them (the log cleared meanwhile) are made again.
    std::remove(dir.file("log.txt").c_str());
    std::remove(dir.file("Errors.txt").c_str());
    logs.AddToLog("REMOVE a@b.com default");
    logs.AddToErrorsList(core::ErrorKind::Remove, "x@", "");
    logs.flushRun();
    ASSERT_EQ(dir.lines("log.txt").size(), 1u);
    EXPECT_EQ(dir.lines("log.txt")[0].substr(24), "REMOVE a@b.com default");
    EXPECT_EQ(dir.lines("Errors.txt"), std::vector<std::string>{"REMOVE x@"});

    // endRun writes what is left; afterwards each line is written at once again.
    logs.AddToLog("ADD c@d.com default");
    logs.endRun();
    EXPECT_EQ(dir.lines("log.txt").size(), 2u);
    logs.AddToLog("ADD e@f.com default");
    EXPECT_EQ(dir.lines("log.txt").size(), 3u);
    EXPECT_EQ(dir.lines("Debuglog.txt").size(), 4u) << "every LOGGING line, in and out of the run";
}

// A batch's lines taken out of the run are written after its commit; written again after a crash
// (the same block, the same offset) they are not repeated, also when another program appended a
// line in between; a file cleared since gets them again.
TEST(Logs, RunBlocksAreWrittenOnceEvenWhenWrittenAgain) {
    test::TempDir dir;
    core::Logs logs;
    logs.setDatabaseFolder(dir.path());
    logs.setMaintainLog(true);
    dir.write("log.txt", "old line\n");
    logs.beginRun();
    logs.AddToLog("ADD a@b.com default");
    logs.AddToRecordFile("gone@b.com", true);
    std::vector<core::Logs::Block> blocks = logs.takeRunBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(logs.takeRunBlocks().empty());
    logs.endRun();
    EXPECT_EQ(dir.lines("log.txt").size(), 1u); // taken: endRun does not write them
    std::vector<std::int64_t> from;
    for (const auto &b : blocks)
        from.push_back(core::Logs::fileSize(b.path));
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < blocks.size(); ++i)
            core::Logs::writeBlockOnce(blocks[i].path, blocks[i].text, from[i]);
        if (round == 0)
            core::AppendLine(dir.file("log.txt"), "another program's line");
    }
    ASSERT_EQ(dir.lines("log.txt").size(), 3u);
    EXPECT_EQ(dir.lines("log.txt")[1].substr(24), "ADD a@b.com default");
    EXPECT_EQ(dir.lines("Bounced.txt"), std::vector<std::string>{"gone@b.com"});
    std::remove(dir.file("Bounced.txt").c_str());
    core::Logs::writeBlockOnce(blocks[1].path, blocks[1].text, from[1]);
    EXPECT_EQ(dir.lines("Bounced.txt"), std::vector<std::string>{"gone@b.com"});
}
