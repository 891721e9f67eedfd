// Log files: switches, line formats, the errors-viewer hook, record files.
#include "core/logs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>

using namespace orv;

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
    core::Logs logs;
    logs.setAppPath(dir.path());
    logs.setDatabaseFolder(dir.path());
    logs.setMaintainLog(true);
    logs.setDebugLogging(true);
    logs.AddToLog("Changed Email Address a@b.com to c@d.com");
    logs.debug("CommenceTimer", "End");
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  -  )");
    auto log = dir.lines("log.txt");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(std::regex_search(log[0], stamp));
    EXPECT_EQ(log[0].substr(24), "Changed Email Address a@b.com to c@d.com");
    auto dbg = dir.lines("Debuglog.txt");
    ASSERT_EQ(dbg.size(), 2u);
    EXPECT_EQ(dbg[0].substr(24), "LOGGING: Changed Email Address a@b.com to c@d.com");
    EXPECT_EQ(dbg[1].substr(24), "DEBUG: [CommenceTimer] End");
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
