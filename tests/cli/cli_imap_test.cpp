// `orvantis folders`, `scan` and `harvest` with an IMAP mail store: the settings as a user sets them
// (the password through the secret store), a private Dovecot, and the failures on standard error.
#include "support/cli_runner.h"
#include "support/dovecot.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>

using namespace orv::test;

namespace {
// Each test starts a private Dovecot and points the settings at its TLS port, trusting its CA
// file. Confirmations are turned off and handled messages are deleted. The password is given as
// "-" with the real value on standard input, so it never appears in the arguments.
struct CliImap : ::testing::Test {
    TempDir home;
    Dovecot imap;
    void SetUp() override {
        ASSERT_EQ(run({"--yes", "add", "zed@example.com"}).exitCode, 0); // creates the list database
        for (std::vector<std::string> kv : {std::vector<std::string>{"MailStore.Type", "imap"},
                                            {"MailStore.Host", "127.0.0.1"},
                                            {"MailStore.Port", std::to_string(imap.tlsPort())},
                                            {"MailStore.Security", "tls"},
                                            {"MailStore.User", Dovecot::user()},
                                            {"MailStore.CAFile", imap.caFile()},
                                            {"ConfirmRequests", "0"},
                                            {"AfterProcess", "Delete"}})
            ASSERT_EQ(run({"config", "set", kv[0], kv[1]}).exitCode, 0) << kv[0];
        ASSERT_EQ(run({"config", "set", "MailStore.Password", "-"}, std::string(Dovecot::password()) + "\n")
                      .exitCode,
                  0);
    }
    // Runs the binary against this home, feeding input to its standard input.
    CliResult run(const std::vector<std::string> &args, const std::string &input = "") {
        return runOrvantis(home.path(), args, input);
    }
    // Counts entries whose names do not start with a dot, which skips "." and ".." along with
    // hidden files. A folder that cannot be opened counts as zero.
    size_t filesIn(const std::string &dir) {
        size_t n = 0;
        if (DIR *d = ::opendir(dir.c_str())) {
            while (dirent *e = ::readdir(d))
                n += e->d_name[0] != '.';
            ::closedir(d);
        }
        return n;
    }
};

// Builds a minimal CRLF message from the given sender and subject, addressed to a list address
// with a fixed Date header.
std::string mail(const std::string &from, const std::string &subject) {
    return "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n";
}
} // namespace

// Folders delivered as Lists and Lists/Archive print as Mail//Lists and Mail//Lists//Archive. With
// no MailStore.Name set, the root prints as Mail. The scan counts one subscribe request, which
// adds ann, and one message it does not handle.
TEST_F(CliImap, FoldersAndAScanOverImap) {
    imap.deliver("Lists", mail("ann@example.com", "subscribe"));
    imap.deliver("Lists", mail("carl@example.com", "what time is the meeting?"));
    imap.deliver("Lists/Archive", mail("old@example.com", "old"));
    CliResult r = run({"folders"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Mail\nMail//INBOX\nMail//Lists\nMail//Lists//Archive\n");

    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Lists"}).exitCode, 0);
    r = run({"scan"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not-handled\t1\n"), std::string::npos) << r.out;
    EXPECT_NE(run({"list"}).out.find("ann@example.com"), std::string::npos);
    // The handled message was deleted on the server (expunged from its Maildir), the other stays.
    EXPECT_EQ(filesIn(imap.maildir() + ".Lists/new") + filesIn(imap.maildir() + ".Lists/cur"), 1u);
    // The server's log must not contain the password.
    EXPECT_EQ(imap.log().find(Dovecot::password()), std::string::npos);
}

// Harvesting reads the folder's messages several per request; every sender still comes out, once.
TEST_F(CliImap, HarvestingAFolderOverImap) {
    // Sixty messages come from 55 senders: i % 55 makes members 0 to 4 send twice. The output must
    // hold 55 lines sorted as strings, so member10 comes before member2.
    for (int i = 0; i < 60; ++i)
        imap.deliver("Lists", mail("member" + std::to_string(i % 55) + "@example.com", "hello"));
    CliResult r = run({"harvest", "Mail//Lists"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    std::vector<std::string> senders;
    for (int i = 0; i < 55; ++i)
        senders.push_back("member" + std::to_string(i) + "@example.com");
    std::sort(senders.begin(), senders.end());
    for (const auto &s : senders)
        expected += s + "\n";
    EXPECT_EQ(r.out, expected);
}

// Clearing MailStore.CAFile leaves the server's certificate untrusted, so folders fails with 1 and
// names the host and port.
TEST_F(CliImap, FailuresOfTheStoreOnStandardError) {
    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Lists"}).exitCode, 0);
    ASSERT_EQ(run({"config", "set", "MailStore.CAFile", ""}).exitCode, 0);
    CliResult r = run({"folders"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The certificate of the IMAP server 127.0.0.1:" + std::to_string(imap.tlsPort()) +
                         " is refused: it is not signed by a trusted authority"),
              std::string::npos)
        << r.err;

    // Restoring the CA file but storing a wrong password makes scan fail at login. The wrong
    // password must appear neither on standard error nor in Debuglog.txt.
    ASSERT_EQ(run({"config", "set", "MailStore.CAFile", imap.caFile()}).exitCode, 0);
    ASSERT_EQ(run({"config", "set", "MailStore.Password", "-"}, "guessed\n").exitCode, 0);
    r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("An error was encountered accessing your Mail Software: The IMAP server 127.0.0.1:" +
                         std::to_string(imap.tlsPort()) + " refused the login of alice"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("guessed"), std::string::npos);
    EXPECT_EQ(home.read("Debuglog.txt").find("guessed"), std::string::npos);
}
