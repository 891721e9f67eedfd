// Scans with acknowledgements on, killed (kill -9) and stopped (SIGTERM) in the middle again and
// again, then run to the end: every acknowledgement reaches the server once (a kill -9 may repeat
// at most the e-mail in flight), SIGTERM leaves nothing unsent, and every request's line of log.txt
// and Removed.txt is there exactly once.
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

using namespace orv::test;

namespace {

struct CliOutboxKill : ::testing::Test {
    TempDir home, mail;
    std::unique_ptr<SmtpSink> sink;
    void SetUp() override {
        for (const char *d : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail.file(d).c_str(), 0700);
        sink = std::make_unique<SmtpSink>();
        ASSERT_EQ(run({"--yes", "add", "zed@example.com"}).exitCode, 0); // creates the list database
        for (auto kv :
             std::vector<std::pair<std::string, std::string>>{{"MailStore.Path", mail.path()},
                                                              {"MailingListFolder", "Mail//Lists"},
                                                              {"ConfirmRequests", "0"},
                                                              {"AfterProcess", "Delete"},
                                                              {"SubAcknowledgement", "true"},
                                                              {"UnsubAcknowledgement", "true"},
                                                              {"SMTPEmail", "owner@example.org"},
                                                              {"SMTPHost", "127.0.0.1"},
                                                              {"SMTPPort", std::to_string(sink->port())},
                                                              {"AltSendMethod", "3"}})
            ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0) << kv.first;
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    void deliver(int n, const std::string &from, const std::string &subject) {
        mail.write(".Lists/new/" + std::to_string(1700000000 + n) + ".M1P1.host",
                   (n % 2 ? "Message-ID: <k" + std::to_string(n) + "@example.com>\r\n" : std::string()) +
                       "From: " + from + "\r\nTo: list@example.org\r\nSubject: " + subject +
                       "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nplease\r\n");
    }
    int left() {
        int n = 0;
        for (const char *d : {".Lists/new", ".Lists/cur"})
            for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(mail.file(d)))
                ++n;
        return n;
    }
    // E-mails waiting in the outbox, read straight from its table file.
    long long waiting() {
        sqlite3 *db = nullptr;
        long long v = 0;
        if (sqlite3_open_v2(home.file("DB/mailout.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM mailout WHERE Kind <> 0", -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }
    int occurrences(const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
            ++n;
        return n;
    }
};

std::string member(int n) {
    return "member" + std::to_string(n) + "@example.com";
}

} // namespace

TEST_F(CliOutboxKill, EveryAcknowledgementAndLogLineOnceAcrossKillsAndStops) {
    constexpr int kRounds = 12, kPerRound = 30, kUnsubscribes = 8;
    // Members to unsubscribe during the rounds, on the list beforehand.
    std::string old;
    for (int i = 0; i < kRounds * kUnsubscribes; ++i)
        old += "old" + std::to_string(i) + "@example.com\n";
    home.write("old.txt", old);
    ASSERT_EQ(run({"--yes", "import", home.file("old.txt")}).exitCode, 0);
    std::mt19937 rng(2024);
    int number = 0, kills = 0, killsMidScan = 0, stopsThatCount = 0, stopsMidScan = 0;
    std::vector<std::string> unsubscribed;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i)
            deliver(++number, member(round * kPerRound + i), "subscribe");
        for (int i = 0; i < kUnsubscribes; ++i) {
            unsubscribed.push_back("old" + std::to_string(round * kUnsubscribes + i) + "@example.com");
            deliver(++number, unsubscribed.back(), "unsubscribe");
        }
        const int before = left();
        const long long waitingBefore = waiting();
        // Two kills, then a stop: the second kill and the stop fall on what the kills before left, or
        // (every other stop) on the e-mails of the stopped run's own batch.
        const bool term = round % 3 == 2;
        const bool ownMail = round % 6 == 5;
        const std::string errFile = home.file("scan.err");
        const size_t received = sink->messageCount();
        pid_t pid = startOrvantis(home.path(), {"scan"}, "", errFile);
        // The kill falls while e-mails go out: those a killed run left, or those of the batch just
        // committed (its messages not yet moved).
        sink->waitForMessages(received + 1 + (ownMail ? static_cast<size_t>(waitingBefore) : 0), 5000);
        if (!term || ownMail)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(rng)));
        ::kill(pid, term ? SIGTERM : SIGKILL);
        const int code = waitOrvantis(pid);
        const int after = left();
        std::fprintf(stderr, "round %d: %s exit %d, messages %d -> %d, e-mails waiting %lld -> %lld\n", round,
                     term ? "TERM" : "KILL", code, before, after, waitingBefore, waiting());
        if (term) {
            if (code == 1 && home.read("scan.err").find("stopped by signal 15") != std::string::npos) {
                // Stopped at a message boundary: what it did is committed, acknowledged and moved, and
                // what an earlier run left is sent too.
                EXPECT_EQ(waiting(), 0) << "round " << round;
                ++stopsThatCount;
                if (after > 0 && (after < before || waitingBefore > 0))
                    ++stopsMidScan;
            }
        } else if (code == -SIGKILL) {
            ++kills;
            if (waiting() > 0 || (after > 0 && after < before))
                ++killsMidScan;
        }
    }
    // Kills that fell before the work began or after it ended prove nothing: enough fell inside.
    EXPECT_GE(killsMidScan, 4);
    EXPECT_GE(stopsMidScan, 1);

    CliResult r = run({"scan"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(run({"outbox", "flush"}).out, "sent\t0\nfailed\t0\n");

    // What the server received, per address and kind.
    std::map<std::string, int> subAcks, unsubAcks;
    for (const auto &m : sink->messages()) {
        ASSERT_EQ(m.rcptTo.size(), 1u);
        if (m.bytes.find("Subject: Mailing List Subscription") != std::string::npos)
            ++subAcks[m.rcptTo[0]];
        else if (m.bytes.find("Subject: Removal from Mailing List") != std::string::npos)
            ++unsubAcks[m.rcptTo[0]];
    }
    const std::string log = home.read("DB/log.txt"), removed = home.read("DB/Removed.txt");
    int repeated = 0;
    for (int n = 0; n < kRounds * kPerRound; ++n) {
        const std::string a = member(n);
        ASSERT_GE(subAcks[a], 1) << a;
        repeated += subAcks[a] - 1;
        EXPECT_EQ(occurrences(log, "ADD " + a + " "), 1) << a;
        // Each e-mail sent has its line (a repeated e-mail its own).
        const int lines = occurrences(log, "Successful send of Acknowledgement e-mail to " + a + "\n");
        EXPECT_GE(lines, 1) << a;
        EXPECT_LE(lines, subAcks[a] + unsubAcks[a]) << a;
    }
    for (const std::string &a : unsubscribed) {
        ASSERT_GE(unsubAcks[a], 1) << a;
        repeated += unsubAcks[a] - 1;
        EXPECT_EQ(occurrences(removed, a + "\n"), 1) << a;
        EXPECT_EQ(occurrences(log, "REMOVE " + a + " "), 1) << a;
    }
    EXPECT_EQ(occurrences(removed, "\n"), static_cast<int>(unsubscribed.size()));
    // A kill -9 between the server's acceptance and the outbox's record of it repeats that one e-mail.
    EXPECT_LE(repeated, kills);
    std::fprintf(stderr, "%d kills (%d while e-mails went out), %d stops (%d mid-run), %d e-mails repeated\n",
                 kills, killsMidScan, stopsThatCount, stopsMidScan, repeated);
}
