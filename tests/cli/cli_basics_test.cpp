// The binary's global options and exit codes.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
