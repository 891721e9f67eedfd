// `orvantis scan`: a Maildir list folder scanned headless, the outcome counts, the messages left, and
// the failures (no list folder chosen, a folder that cannot be found).
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orv::test;

namespace {
struct CliScan : ::testing::Test {
    TempDir home, mail;
    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        ASSERT_EQ(run({"--yes", "add", "zed@example.com"}).exitCode, 0); // creates the list database
        ASSERT_EQ(run({"config", "set", "MailStore.Path", mail.path()}).exitCode, 0);
        ASSERT_EQ(run({"config", "set", "ConfirmRequests", "0"}).exitCode, 0);
        ASSERT_EQ(run({"config", "set", "AfterProcess", "Delete"}).exitCode, 0);
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    void deliver(int n, const std::string &from, const std::string &subject) {
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
                       "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
    }
};
} // namespace

TEST_F(CliScan, HandlesTheListFolderAndCountsOutcomes) {
    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Lists"}).exitCode, 0);
    deliver(1, "ann@example.com", "subscribe");
    deliver(2, "bob@example.com", "subscribe");
    deliver(3, "carl@example.com", "what time is the meeting?");
    CliResult r = run({"scan"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "auto-reply\t0\ndelivery-warning\t0\nweb-form\t0\nbounce\t0\nchange\t0\nsubscribe\t2\n"
                     "unsubscribe\t0\nconfirm-requested\t0\nconfirmed\t0\nnot-handled\t1\nforwarded\t0\n"
                     "not-forwarded\t0\nskipped\t0\n");
    CliResult list = run({"list"});
    EXPECT_NE(list.out.find("ann@example.com"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("bob@example.com"), std::string::npos) << list.out;
    EXPECT_TRUE(mail.exists(".Lists/new/1700000003.M1P1.host"));
    EXPECT_FALSE(mail.exists(".Lists/new/1700000001.M1P1.host"));
    // A second scan finds only the message nobody handled.
    r = run({"scan", "--list-only"});
    EXPECT_NE(r.out.find("subscribe\t0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not-handled\t1\n"), std::string::npos) << r.out;
}

TEST_F(CliScan, FailuresOfTheFolderChoice) {
    CliResult r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.err.find("You have not specified the mailing list folder that you wish to scan under View|Options, "
                   "Scanning."),
        std::string::npos)
        << r.err;
    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Missing"}).exitCode, 0);
    r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The folder, Missing, could not be opened"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The folder, Mail//Missing, cannot be found."), std::string::npos) << r.err;
    EXPECT_EQ(run({"scan", "extra"}).exitCode, 2);
}
