// `orvantis scan`: a Maildir list folder scanned headless, the outcome counts, the messages left, and
// the failures (no list folder chosen, a folder that cannot be found).
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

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
    // The list database's rollback journals that hold pages, each with its time of change: a write
    // transaction is open (or was, in a killed run, until the next run rolls it back).
    std::map<std::string, std::filesystem::file_time_type> journals() const {
        std::map<std::string, std::filesystem::file_time_type> out;
        std::error_code ec;
        for (const auto &f : std::filesystem::directory_iterator(home.file("DB"), ec)) {
            const std::string name = f.path().string();
            if (name.ends_with("-journal") && std::filesystem::file_size(f.path(), ec) > 0 && !ec)
                out[name] = std::filesystem::last_write_time(f.path(), ec);
        }
        return out;
    }
    // Messages still in the list folder (a handled one is deleted).
    size_t waiting() const {
        size_t n = 0;
        for (const char *d : {".Lists/new", ".Lists/cur"})
            for ([[maybe_unused]] const auto &f : std::filesystem::directory_iterator(mail.file(d)))
                ++n;
        return n;
    }
    void deliver(int n, const std::string &from, const std::string &subject, const std::string &extra = "") {
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   extra + "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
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
                     "not-forwarded\t0\nskipped\t0\nalready-done\t0\n");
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

// Under cron nobody answers: a request naming an unknown group goes to the error list and the scan
// goes on; with --yes a message still cannot make a group.
TEST_F(CliScan, UnattendedScansNeverAskAboutGroupsNamedByMail) {
    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Lists"}).exitCode, 0);
    deliver(1, "ann@example.com", "subscribe newgroup");
    deliver(2, "bob@example.com", "subscribe");
    CliResult r = run({"scan"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t2\n"), std::string::npos) << r.out;
    CliResult list = run({"list"});
    EXPECT_NE(list.out.find("bob@example.com"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("ann@example.com"), std::string::npos) << list.out;
    EXPECT_NE(home.read("DB/Errors.txt").find("ADD ann@example.com newgroup"), std::string::npos);
    EXPECT_FALSE(mail.exists(".Lists/new/1700000001.M1P1.host"));
    EXPECT_FALSE(mail.exists(".Lists/new/1700000002.M1P1.host"));

    const std::string longGroup(60, 'g');
    deliver(3, "cy@example.org", "subscribe othergroup");
    deliver(4, "dee@example.org", "subscribe " + longGroup);
    r = run({"--yes", "scan"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t2\n"), std::string::npos) << r.out;
    EXPECT_EQ(run({"groups"}).out.find("othergroup"), std::string::npos);
    EXPECT_EQ(run({"groups"}).out.find(longGroup.substr(0, 50)), std::string::npos);
    const std::string errors = home.read("DB/Errors.txt");
    EXPECT_NE(errors.find("ADD cy@example.org othergroup"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ADD dee@example.org " + longGroup.substr(0, 50) + "..."), std::string::npos)
        << errors;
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

// kill -9 at any moment of a scan, then a new scan: every request carried out once (the statistics,
// written in the same transaction as the entry, count each subscription once) and every message
// after-processed. Half the messages have a Message-ID, half are known by their digest.
TEST_F(CliScan, KilledScansActOnEveryMessageExactlyOnce) {
    ASSERT_EQ(run({"config", "set", "MailingListFolder", "Mail//Lists"}).exitCode, 0);
    const int count = 60;
    for (int n = 1; n <= count; ++n)
        deliver(n, "member" + std::to_string(n) + "@example.com", "subscribe",
                n % 2 ? "Message-ID: <m" + std::to_string(n) + "@example.com>\r\n" : "");
    // Kills 1 to 5 land while the scan's batch is open (its requests carried out, not committed: a
    // list table's rollback journal holds pages); kill 6 right after the batch's commit, while its
    // messages are being deleted or just after.
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const auto before = journals(); // a killed run's, left for this run to roll back
        auto batchOpen = [&] {
            for (const auto &[name, changed] : journals())
                if (!before.count(name) || before.at(name) != changed)
                    return true;
            return false;
        };
        pid_t pid = startOrvantis(home.path(), {"scan"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto landed = [&] { return k < 6 ? batchOpen() : waiting() < static_cast<size_t>(count); };
        while (!landed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ::kill(pid, SIGKILL);
        const int status = waitOrvantis(pid);
        if (k < 6) {
            ASSERT_EQ(status, -SIGKILL) << "the scan ended before the kill";
            ASSERT_EQ(waiting(), static_cast<size_t>(count)) << "the kill landed after the commit";
        }
    }
    CliResult r = run({"scan"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = run({"list"});
    for (int n = 1; n <= count; ++n)
        EXPECT_NE(r.out.find("member" + std::to_string(n) + "@example.com"), std::string::npos) << n;
    long long subscribes = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(home.file("DB/mailstat.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COALESCE(SUM(Subscribes), 0) FROM mailstat", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            subscribes = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    EXPECT_EQ(subscribes, count + 1); // the members and zed
    CliResult left = run({"scan"});
    EXPECT_NE(left.out.find("not-handled\t0\n"), std::string::npos) << left.out;
    EXPECT_NE(left.out.find("subscribe\t0\n"), std::string::npos) << left.out;
}

// Member postings through the command line: the postings pass of UserSendingFolder forwards to the
// group's members over SMTP, --list-only leaves postings alone, --postings-only leaves list mail alone.
TEST_F(CliScan, PostingsAreForwardedByTheirOwnPass) {
    SmtpSink sink;
    for (const char *d : {".Posts", ".Posts/cur", ".Posts/new", ".Posts/tmp"})
        ::mkdir(mail.file(d).c_str(), 0700);
    for (auto kv : std::vector<std::pair<std::string, std::string>>{{"MailingListFolder", "Mail//Lists"},
                                                                    {"UserSendingFolder", "Mail//Posts"},
                                                                    {"UserSending", "true"},
                                                                    {"MessageRecipientCount", "2"},
                                                                    {"DefaultToAddress", "list@example.org"},
                                                                    {"SMTPEmail", "owner@example.org"},
                                                                    {"SMTPHost", "127.0.0.1"},
                                                                    {"SMTPPort", std::to_string(sink.port())},
                                                                    {"AltSendMethod", "3"}})
        ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0) << kv.first;
    for (const char *a : {"n1@example.net", "n2@example.net", "n3@example.net"})
        ASSERT_EQ(run({"--yes", "add", a, "--group", "news"}).exitCode, 0);
    mail.write(".Posts/new/1700000001.M1P1.host", "From: ann@example.com\r\nTo: list@example.org\r\nSubject: "
                                                  "[news] meeting\r\n\r\nsee you\r\n");
    mail.write(".Posts/new/1700000002.M1P1.host", "From: ann@example.com\r\nTo: list@example.org\r\nSubject: "
                                                  "[staff] nobody there\r\n\r\nsee you\r\n");
    deliver(3, "bob@example.com", "subscribe");

    CliResult r = run({"scan", "--list-only"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t1\n"), std::string::npos) << r.out;
    EXPECT_EQ(sink.messageCount(), 0u);

    deliver(4, "cy@example.com", "subscribe");
    r = run({"scan", "--postings-only"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("forwarded\t1\nnot-forwarded\t1\n"), std::string::npos) << r.out;
    ASSERT_TRUE(sink.waitForMessages(2));
    std::vector<std::vector<std::string>> env;
    for (const auto &m : sink.messages())
        env.push_back(m.rcptTo);
    EXPECT_EQ(env,
              (std::vector<std::vector<std::string>>{{"list@example.org", "n1@example.net", "n2@example.net"},
                                                     {"list@example.org", "n3@example.net"}}));
    EXPECT_FALSE(mail.exists(".Posts/new/1700000001.M1P1.host"));
    EXPECT_TRUE(mail.exists(".Posts/new/1700000002.M1P1.host")); // refused: stays
    EXPECT_TRUE(mail.exists(".Lists/new/1700000004.M1P1.host"));

    // Both passes by the settings: the list message is handled, the refused posting refused again.
    r = run({"scan"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("subscribe\t1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("forwarded\t0\nnot-forwarded\t1\n"), std::string::npos) << r.out;
    EXPECT_EQ(run({"scan", "--list-only", "--postings-only"}).exitCode, 2);
}
