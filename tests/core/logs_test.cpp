// Log files: switches, line formats stamped by the application's clock, the errors-viewer hook,
// record files.
#include "core/clock.h"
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
