// `orvantis check-address`: one line per address with its code and text; --strict and Except.txt.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv::test;

// The exit code is 0 even when some addresses are bad. The empty address still gets its own line,
// with code 2.
TEST(CliCheckAddress, OneLinePerAddress) {
    TempDir home;
    auto r = runOrvantis(home.path(), {"check-address", "john@example.com", "john", "john@hotmial.com", ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Without --strict a misspelled domain passes as OK.
    EXPECT_EQ(r.out, "john@example.com\t0\tOK\n"
                     "john\t1\tAddress does not contain an @ symbol\n"
                     "john@hotmial.com\t0\tOK\n"
                     "\t2\tData too small\n");
}

TEST(CliCheckAddress, StrictUsesTheDefaultListOrExceptTxt) {
    TempDir home;
    // With no Except.txt, --strict uses a default list, which gives code 101 to both addresses.
    auto r = runOrvantis(home.path(), {"check-address", "--strict", "john@hotmial.com", "a__b@example.com"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "john@hotmial.com\t101\tE-mail address contains Exception text as set in Options\n"
                     "a__b@example.com\t101\tE-mail address contains Exception text as set in Options\n");

    std::filesystem::create_directories(home.file("Config"));
    home.write("Config/Except.txt", "spam\r\n\r\nJunk\n");
    r = runOrvantis(home.path(), {"check-address", "--strict", "john@hotmial.com", "spammer@example.com",
                                  "junk@example.com"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "john@hotmial.com\t0\tOK\n"
                     "spammer@example.com\t101\tE-mail address contains Exception text as set in Options\n"
                     "junk@example.com\t0\tOK\n");
}

TEST(CliCheckAddress, StrictTakesExceptTxtOfTheHomeWhenTheSettingsFolderLacksIt) {
    TempDir home;
    // Except.txt in the home's root is used when the settings folder has none.
    home.write("Except.txt", "spam\n");
    auto r =
        runOrvantis(home.path(), {"check-address", "--strict", "john@hotmial.com", "spammer@example.com"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "john@hotmial.com\t0\tOK\n"
                     "spammer@example.com\t101\tE-mail address contains Exception text as set in Options\n");
}

TEST(CliCheckAddress, UsageErrors) {
    TempDir home;
    // No address and an unknown option are usage errors with exit 2, while --help exits 0 and
    // prints the usage on standard output.
    EXPECT_EQ(runOrvantis(home.path(), {"check-address"}).exitCode, 2);
    EXPECT_EQ(runOrvantis(home.path(), {"check-address", "--bogus", "a@b.cc"}).exitCode, 2);
    auto help = runOrvantis(home.path(), {"check-address", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: orvantis check-address"), std::string::npos);
}
