// The binary's global options and exit codes; without a command, the hand-over to the desktop.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <tuple>

using namespace orv::test;

TEST(CliBasics, HelpVersionAndUsageErrors) {
    TempDir home;
    auto help = runOrvantis(home.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: orvantis"), std::string::npos);

    auto version = runOrvantis(home.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Orvantis v4.0\n");

    EXPECT_EQ(runOrvantis(home.path(), {"no-such-command"}).exitCode, 2);
    EXPECT_EQ(runOrvantis(home.path(), {"--bogus"}).exitCode, 2);
}

TEST(CliBasics, NoCommandWithoutADisplaySaysSoThenShowsTheHelpAndTheFoldersOfTheHome) {
    TempDir home;
    auto r = runOrvantis(home.path(), {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n') + 1),
        "orvantis: no display to show the desktop on (DISPLAY and WAYLAND_DISPLAY are unset); the commands "
        "below work without one.\n");
    EXPECT_NE(r.out.find("Usage: orvantis"), std::string::npos);
    EXPECT_NE(r.out.find("Settings folder: " + home.path() + "Config/"), std::string::npos);
    EXPECT_NE(r.out.find("Database folder: " + home.path() + "DB/"), std::string::npos);
}

// With a display, `orvantis` without a command becomes the desktop executable beside it with the same
// arguments; without that executable it says so and shows the help. A copy of the command in a folder
// of its own stands in for an install, a script for the desktop.
TEST(CliBasics, NoCommandHandsOverToTheDesktopBesideIt) {
    namespace fs = std::filesystem;
    TempDir bin, home;
    fs::copy_file(ORV_BINARY, bin.file("orvantis"));
    auto run = [&] {
        std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen '" +
                          bin.file("orvantis") + "' --home '" + home.path() + "' --yes >'" + bin.file("out") +
                          "' 2>&1";
        int status = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, bin.read("out"));
    };
    auto [code, out] = run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "orvantis: the desktop (orvantis-desktop) is not installed beside this program; the commands "
              "below work without it.\n");
    EXPECT_NE(out.find("Usage: orvantis"), std::string::npos) << out;
    EXPECT_NE(out.find("Settings folder: " + home.path() + "Config/"), std::string::npos) << out;

    bin.write("orvantis-desktop", "#!/bin/sh\necho \"$0\" \"$@\"\nexit 7\n");
    fs::permissions(bin.file("orvantis-desktop"), fs::perms::owner_all);
    std::tie(code, out) = run();
    EXPECT_EQ(code, 7);
    EXPECT_EQ(out, bin.file("orvantis-desktop") + " --home " + home.path() + " --yes\n");
}

// An installed program loads the mail-network module from its own folders only, never from the
// folder it was built in: a copy without the module beside it says the module is not installed.
TEST(CliBasics, AnInstalledProgramNeverLoadsTheModuleOfItsBuildFolder) {
    namespace fs = std::filesystem;
    TempDir bin, home;
    fs::copy_file(ORV_BINARY, bin.file("orvantis"));
    auto run = [&](const std::string &args) {
        std::string cmd = "'" + bin.file("orvantis") + "' --home '" + home.path() + "' " + args + " >'" +
                          bin.file("out") + "' 2>&1";
        int status = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, bin.read("out"));
    };
    ASSERT_EQ(run("config set MailStore.Type imap").first, 0);
    ASSERT_EQ(run("config set MailStore.Host 127.0.0.1").first, 0);
    auto [code, out] = run("folders");
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("The mail-network module (orvantis-mailnet.so) is not installed"), std::string::npos)
        << out;
}

// Arguments are read before anything opens: while another program holds every table of the list
// locked, a usage error returns at once, where a command that opens the list waits out the lock.
TEST(CliBasics, AUsageErrorNeverWaitsOnALockedList) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "add", "first@example.com"}).exitCode, 0);
    std::vector<sqlite3 *> held;
    for (const auto &e : std::filesystem::directory_iterator(home.file("DB"))) {
        if (e.path().extension() != ".DAT")
            continue;
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(e.path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        held.push_back(db);
    }
    ASSERT_FALSE(held.empty());

    const auto start = std::chrono::steady_clock::now();
    const auto usage = runOrvantis(home.path(), {"add"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("Usage: orvantis add"), std::string::npos) << usage.err;
    // The shortest wait of the list's connection for a lock: its retries, 15 of 100 ms.
    EXPECT_LT(took, std::chrono::milliseconds(1500));

    // The lock is real: a command that reads the list cannot.
    EXPECT_EQ(runOrvantis(home.path(), {"list"}).exitCode, 1);

    for (sqlite3 *db : held)
        sqlite3_close(db);
    EXPECT_EQ(runOrvantis(home.path(), {"list"}).exitCode, 0);
}
