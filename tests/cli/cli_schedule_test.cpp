// `orvantis schedule` against a real SMTP sink: batches sent by run-due and send-now with each
// recipient once (by envelope), the list's columns and markers, hold and resume, the unsent list,
// deleting with the send list, a start in the future, usage errors.
#include "support/cli_sending_home.h"
#include "support/test_text_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace orv::test;
using Strings = std::vector<std::string>;

namespace {
struct CliSchedule : CliSendingHome {
    void setUpList(int count, const SmtpSink &sink) { CliSendingHome::setUpList(count, sink, 10); }
    Strings add(const Strings &extra) {
        Strings a = {"schedule", "add", "--subject", "Monthly", "--body-file", home.file("body.txt"),
                     "--method", "3"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // The schedule list's row of an item, split into its columns.
    Strings row(const std::string &id, bool all = true) {
        auto r = run(all ? Strings{"schedule", "list", "--all"} : Strings{"schedule", "list"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (const auto &l : lines(r.out))
            if (l.rfind(id + "\t", 0) == 0) {
                Strings cols;
                std::string::size_type from = 0, tab;
                while ((tab = l.find('\t', from)) != std::string::npos) {
                    cols.push_back(l.substr(from, tab - from));
                    from = tab + 1;
                }
                cols.push_back(l.substr(from));
                return cols;
            }
        return {};
    }
};

std::map<std::string, int> perRecipient(const SmtpSink &sink) {
    std::map<std::string, int> seen;
    for (const auto &m : sink.messages())
        for (const auto &a : m.rcptTo)
            ++seen[a];
    return seen;
}

// Columns of a list row.
enum Col { Id, Name, Created, Status, Next, Frequency, PerSending, Total, Sent, Method, File, Subject };
} // namespace

TEST_F(CliSchedule, BatchesByRunDueAndSendNowReachEachRecipientOnce) {
    SmtpSink sink;
    setUpList(7, sink);
    auto r = run(add({"--name", "Spring", "--batch", "3", "--every", "90"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sink.messageCount(), 0u) << "adding sends nothing";
    Strings cols = row("1");
    ASSERT_EQ(cols.size(), 12u) << r.out;
    EXPECT_EQ(cols[Name], "Spring");
    EXPECT_EQ(cols[Status], "Not Started");
    EXPECT_EQ(cols[Frequency], "Every 90 minutes");
    EXPECT_EQ(cols[PerSending], "3");
    EXPECT_EQ(cols[Total], "7");
    EXPECT_EQ(cols[Sent], "0");
    EXPECT_EQ(cols[Method], "SMTP");
    EXPECT_EQ(cols[Subject], "Monthly");
    EXPECT_TRUE(std::filesystem::exists(home.file("DB/" + cols[File])));
    EXPECT_NE(run({"maillog", "list"}).out.find("\tMonthly\n"), std::string::npos) << "logged when scheduled";

    // The first batch: 3 recipients in e-mails of 2 and 1; the next one 90 minutes on.
    r = run({"schedule", "run-due", "--per-email", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1\tSpring\tProcessing\t3 of 7 sent\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Next batch due at "), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.find("(in 5400 s)") != std::string::npos ||
                r.out.find("(in 5399 s)") != std::string::npos)
        << r.out;
    ASSERT_EQ(sink.messageCount(), 2u);
    EXPECT_EQ(sink.messages()[0].rcptTo.size(), 2u);
    EXPECT_EQ(sink.messages()[1].rcptTo.size(), 1u);
    // Nothing due now: a second run sends nothing.
    r = run({"schedule", "run-due"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("Spring"), std::string::npos) << r.out;
    EXPECT_EQ(sink.messageCount(), 2u);

    // Send Now: the next 3; Send to All Now: the one left, nobody again.
    r = run({"schedule", "send-now", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("6 of 7 sent"), std::string::npos) << r.out;
    r = run({"schedule", "send-now", "1", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1\tSpring\tCompleted\t7 of 7 sent\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No batch is scheduled.\n"), std::string::npos) << r.out;
    auto seen = perRecipient(sink);
    EXPECT_EQ(seen.size(), 7u);
    for (const auto &[address, n] : seen)
        EXPECT_EQ(n, 1) << address;

    // Completed: hidden unless --all, with the completed marker as its next sending.
    EXPECT_TRUE(row("1", false).empty());
    cols = row("1");
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[Status], "Completed");
    EXPECT_EQ(cols[Next], "1900-01-14 00:00:00");
    EXPECT_EQ(cols[PerSending], "All");
    r = run({"schedule", "recipients", "1"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out).size(), 8u);
    EXPECT_NE(r.out.find("r10@example.com\t\tyes\tSent\t\n"), std::string::npos) << r.out;
}

TEST_F(CliSchedule, ByHandItemHoldResumeUnsentListAndDelete) {
    SmtpSink sink;
    setUpList(5, sink);
    auto r = run(add({"--name", "By hand", "--start", "manual", "--batch", "2"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Strings cols = row("1");
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[Next], "Manual");
    EXPECT_EQ(cols[Frequency], "");
    r = run({"schedule", "run-due"});
    EXPECT_EQ(r.out, "No batch is scheduled.\n");
    EXPECT_EQ(sink.messageCount(), 0u) << "an item started by hand waits for send-now";

    ASSERT_EQ(run({"schedule", "send-now", "1"}).exitCode, 0);
    EXPECT_EQ(row("1")[Next], "1900-01-16 00:00:00") << "the next batch waits to be started by hand";
    EXPECT_EQ(run({"schedule", "run-due"}).out, "No batch is scheduled.\n");
    EXPECT_EQ(perRecipient(sink).size(), 2u);

    // Held: out of the default list; resumed: back, its next sending as it was.
    ASSERT_EQ(run({"schedule", "hold", "1"}).exitCode, 0);
    EXPECT_TRUE(row("1", false).empty());
    EXPECT_EQ(row("1")[Status], "On Hold");
    ASSERT_EQ(run({"schedule", "resume", "1"}).exitCode, 0);
    EXPECT_EQ(row("1", false)[Status], "Processing");

    // The unsent list: the three not yet sent, in sending order.
    r = run({"schedule", "recipients", "1", "--save-unsent", home.file("unsent.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(home.lines("unsent.txt"), (Strings{"r12@example.com", "r13@example.com", "r14@example.com"}));

    // Delete asks; No keeps it, Yes removes it with its send list.
    const std::string file = home.file("DB/" + row("1")[File]);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(run({"--no", "schedule", "delete", "1"}).exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    // What SQLite leaves beside a list (a batch killed mid-way, a reader of a log-mode list) goes too.
    for (const char *suffix : {"-wal", "-shm"})
        std::ofstream(file + suffix) << "x";
    r = run({"--yes", "schedule", "delete", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("You have no more items in your send schedule."), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    r = run({"schedule", "list"});
    EXPECT_EQ(lines(r.out).size(), 1u) << "only the heading";
    EXPECT_NE(r.err.find("You do not have any items in your send schedule."), std::string::npos) << r.err;
    EXPECT_EQ(run({"schedule", "hold", "1"}).exitCode, 1);
}

TEST_F(CliSchedule, FutureStartAndUsageErrors) {
    SmtpSink sink;
    setUpList(2, sink);
    auto r = run(add({"--start", "2099-01-01 10:00"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Strings cols = row("1");
    ASSERT_EQ(cols.size(), 12u);
    EXPECT_EQ(cols[Next], "2099-01-01 10:00:00");
    EXPECT_EQ(cols[Name].rfind("Mail-Out ", 0), 0u) << cols[Name];
    EXPECT_EQ(cols[PerSending], "All");
    r = run({"schedule", "run-due"});
    EXPECT_EQ(r.out.rfind("Next batch due at 2099-01-01 10:00:00 (in ", 0), 0u) << r.out;
    EXPECT_EQ(sink.messageCount(), 0u);

    const Strings usage[] = {
        {"schedule"},
        {"schedule", "frobnicate"},
        {"schedule", "list", "--batch", "3"},
        {"schedule", "send-now"},
        {"schedule", "hold", "x"},
        add({"--every", "10"}),
        add({"--batch", "0"}),
        add({"--batch", "3", "--every", "0"}),
        add({"--start", "tomorrow"}),
        add({"--start", "2001-01-01 10:00"}),
        add({"--name", ""}),
        add({"--per-email", "2"}),
        {"schedule", "add", "--subject", "S"},
    };
    for (const auto &args : usage)
        EXPECT_EQ(run(args).exitCode, 2) << args.back();
    EXPECT_EQ(run({"schedule", "send-now", "9"}).exitCode, 1);
    EXPECT_EQ(run({"schedule", "--help"}).exitCode, 0);
}
