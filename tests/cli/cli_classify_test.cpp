// `orvantis classify`: message files handled as a scan handles them, the printed outcome lines, the
// dry run that changes nothing, confirmations and the exit status.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orv::test;

namespace {
struct CliClassify : ::testing::Test {
    TempDir home, mail;
    void SetUp() override {
        auto r = run({"--yes", "add", "old@example.com"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(run({"config", "set", "ConfirmRequests", "0"}).exitCode, 0);
        ASSERT_EQ(run({"config", "set", "FailedMail", "true"}).exitCode, 0);
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    std::string eml(const std::string &name, const std::string &from, const std::string &subject,
                    const std::string &body) {
        mail.write(name, "From: " + from + "\r\nTo: list@list.example\r\nSubject: " + subject +
                             "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\n" + body);
        return mail.file(name);
    }
    std::vector<std::string> items() {
        std::vector<std::string> out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(home.file("DB/mailist.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT Item FROM mailist ORDER BY \"Index\"", -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
};

TEST_F(CliClassify, OneLinePerFile) {
    const std::string sub = eml("sub.eml", "Ann <ann@example.com>", "Re: subscribe", "hello\r\n");
    const std::string chg =
        eml("chg.eml", "old@example.com", "change", "change old@example.com new@example.com\r\n");
    const std::string bnc = eml("bnc.eml", "MAILER-DAEMON@mx.example", "Undeliverable: hi",
                                "<gone@example.com> failed\r\nann@example.com\r\n");
    const std::string none = eml("none.eml", "cy@example.org", "Hello", "How are you?\r\n");

    // The dry run decides the same, and leaves the list as it was.
    auto dry = run({"classify", "--dry-run", sub, chg, bnc, none});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    const std::string expected = sub + "\tsubscribe\tann@example.com\n" + chg +
                                 "\tchange\told@example.com,new@example.com\n" + bnc +
                                 "\tbounce\tgone@example.com,ann@example.com\n" + none + "\tnot-handled\t\n";
    EXPECT_EQ(dry.out, expected);
    EXPECT_EQ(items(), std::vector<std::string>{"old@example.com"});
    EXPECT_FALSE(home.exists("DB/log.txt") &&
                 home.read("DB/log.txt").find("ann@example.com") != std::string::npos);

    auto real = run({"classify", sub, chg, bnc, none});
    EXPECT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(real.out, expected);
    EXPECT_EQ(items(), (std::vector<std::string>{"new@example.com", "ann@example.com"}));

    auto explained = run({"classify", "--dry-run", "--explain", bnc});
    EXPECT_EQ(explained.out, bnc + "\tbounce\tgone@example.com,ann@example.com\tfallback\n");
}

TEST_F(CliClassify, UnreadableFilesFailTheRunButNotTheOthers) {
    const std::string sub = eml("sub.eml", "ann@example.com", "subscribe", "");
    auto r = run({"classify", mail.file("missing.eml"), sub});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.eml: cannot be read"), std::string::npos);
    EXPECT_EQ(r.out, sub + "\tsubscribe\tann@example.com\n");
    EXPECT_EQ(run({"classify"}).exitCode, 2);
}

TEST_F(CliClassify, ConfirmationsWithoutASendDispatcherLeaveTheRequest) {
    ASSERT_EQ(run({"config", "set", "ConfirmRequests", "1"}).exitCode, 0);
    const std::string other = eml("other.eml", "thief@example.com", "unsubscribe old@example.com", "");
    auto dry = run({"classify", "--dry-run", other});
    EXPECT_EQ(dry.out, other + "\tconfirm-requested\told@example.com\n");
    auto r = run({"classify", other});
    EXPECT_EQ(r.out, other + "\tnot-handled\t\n");
    EXPECT_EQ(items(), std::vector<std::string>{"old@example.com"});
    EXPECT_NE(home.read("DB/log.txt").find("Error sending Confirmation e-mail to old@example.com"),
              std::string::npos);
}
} // namespace
