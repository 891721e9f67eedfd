// `orvantis config`: listing by section, get and set with type checks, secrets kept out of
// Settings.ini, exit codes.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace orv::test;

TEST(CliConfig, ListShowsEverySectionAndHidesSecrets) {
    TempDir home;
    auto r = runOrvantis(home.path(), {"config", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each line is searched for anywhere in the output. Secrets print as "(not set)" in place of
    // any value.
    for (const char *line : {"[Settings]\n", "[Database]\n", "[Servers]\n", "[MailStore]\n", "BounceMax=10\n",
                             "WebFormSubject=Web Form Submission\n", "SmtpPassword=(not set)\n",
                             "Password=(not set)\n", "Type=maildir\n", "Security=tls\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // Even a read-only `config list` leaves Settings.ini in the home folder.
    EXPECT_TRUE(home.exists("Config/Settings.ini")); // the run saved the settings
}

TEST(CliConfig, SetThenGetWithTypeChecks) {
    TempDir home;
    // All cases share one home and run in order, so a rejected set must leave the value from the
    // case before it. For example, after "BounceMax 3" the rejected "bouncemax 1000" still reads
    // back 3.
    const struct {
        std::vector<std::string> set;
        int exit;
        std::string get; // expected value after the run (empty: not checked)
    } cases[] = {
        {{"BounceMax", "3"}, 0, "3"},
        {{"bouncemax", "1000"}, 2, "3"},
        {{"BounceMax", "three"}, 2, "3"},
        {{"FailedMail", "TRUE"}, 0, "true"},
        {{"FailedMail", "yes"}, 2, "true"},
        {{"AfterProcess", "markread"}, 0, "MarkRead"},
        {{"AfterProcess", "keep"}, 2, "MarkRead"},
        {{"MailStore.Security", "starttls"}, 0, "starttls"},
        {{"Servers.SMTPHost", "smtp.example.org"}, 0, "smtp.example.org"},
        {{"EmailSoftware", "1"}, 0, "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set[0] + " " + c.set[1]);
        auto r = runOrvantis(home.path(), {"config", "set", c.set[0], c.set[1]});
        EXPECT_EQ(r.exitCode, c.exit) << r.err;
        auto g = runOrvantis(home.path(), {"config", "get", c.set[0]});
        EXPECT_EQ(g.out, c.get + "\n");
    }
    auto unknown = runOrvantis(home.path(), {"config", "set", "NoSuchKey", "1"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown setting NoSuchKey"), std::string::npos);
    // get without a key is a usage error.
    EXPECT_EQ(runOrvantis(home.path(), {"config", "get"}).exitCode, 2);
    EXPECT_NE(home.read("Config/Settings.ini").find("BounceMax=3"), std::string::npos);
}

TEST(CliConfig, SecretsGoToTheSecretStore) {
    TempDir home;
    auto r = runOrvantis(home.path(), {"config", "set", "SmtpPassword", "pa55-word"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runOrvantis(home.path(), {"config", "get", "SmtpPassword"}).out, "(set)\n");
    // The value "-" makes set read the secret from standard input.
    auto viaStdin = runOrvantis(home.path(), {"config", "set", "MailStore.Password", "-"}, "imap-pw\n");
    ASSERT_EQ(viaStdin.exitCode, 0) << viaStdin.err;
    auto list = runOrvantis(home.path(), {"config", "list"});
    EXPECT_EQ(list.out.find("pa55-word"), std::string::npos);
    EXPECT_NE(list.out.find("[MailStore]"), std::string::npos);
    std::string ini = home.read("Config/Settings.ini");
    // Neither secret may reach Settings.ini, whether it was passed as an argument or through
    // stdin.
    EXPECT_EQ(ini.find("pa55-word"), std::string::npos);
    EXPECT_EQ(ini.find("imap-pw"), std::string::npos);
    std::string secrets = home.read("Config/Secrets.ini");
    EXPECT_NE(secrets.find("pa55-word"), std::string::npos);
    EXPECT_NE(secrets.find("imap-pw"), std::string::npos);
    // Setting an empty value clears the secret, and get then reports "(not set)".
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "SmtpPassword", ""}).exitCode, 0);
    EXPECT_EQ(runOrvantis(home.path(), {"config", "get", "SmtpPassword"}).out, "(not set)\n");
}

TEST(CliConfig, ReadOnlyKeysAreWrittenOnRequestAndUnreadableSettingsAreNotOverwritten) {
    TempDir home;
    // WrongCategory is a read-only key, yet an explicit set stores it and get returns it.
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "WrongCategory", "1"}).exitCode, 0);
    EXPECT_NE(home.read("Config/Settings.ini").find("WrongCategory=1"), std::string::npos);
    EXPECT_EQ(runOrvantis(home.path(), {"config", "get", "WrongCategory"}).out, "1\n");

    TempDir broken;
    // A directory at the Settings.ini path makes the settings unreadable. The set must then fail
    // with exit 1 and the loading warning instead of writing over that path.
    std::filesystem::create_directories(broken.path() + "Config/Settings.ini");
    auto r = runOrvantis(broken.path(), {"config", "set", "BounceMax", "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("WARNING: Error encountered loading user settings from your settings file!"),
              std::string::npos);
}
