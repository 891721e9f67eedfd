// `orvantis send` against a real SMTP sink: the cut into e-mails by envelope, a manual list with its
// rejects, usage errors, and a sending killed with SIGKILL half-way that `send --resume` finishes with
// every recipient served once (apart from at most the e-mail in flight).
#include "support/cli_process.h"
#include "support/cli_sending_home.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <signal.h>

using namespace orv::test;
using Strings = std::vector<std::string>;

namespace {
struct CliSend : CliSendingHome {
    void setUpList(int count, const SmtpSink &sink) { CliSendingHome::setUpList(count, sink, 10000); }
};
} // namespace

TEST_F(CliSend, SendsInBatchesByEnvelope) {
    SmtpSink sink;
    setUpList(7, sink);
    auto r = run({"send", "--subject", "News", "--body-file", home.file("body.txt"), "--all", "--per-email",
                  "3", "--method", "3", "--to", "office@example.org"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Sent to 7 recipients\n");
    EXPECT_NE(r.err.find("Your e-mails to 7 recipients have been sent via your ISP's SMTP server."),
              std::string::npos)
        << r.err;
    ASSERT_TRUE(sink.waitForMessages(3));
    auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].rcptTo.size(), 4u);
    EXPECT_EQ(mails[1].rcptTo.size(), 4u);
    EXPECT_EQ(mails[2].rcptTo, (Strings{"office@example.org", "r10006@example.com"}));
    // Nothing is left to resume.
    EXPECT_EQ(run({"send", "--resume"}).exitCode, 1);

    // The mail log has the sending; resending it is a new sending with its own record.
    r = run({"maillog", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\tAll Database Contacts\t7\tNews\n"), std::string::npos) << r.out;
    r = run({"maillog", "show", "1"});
    EXPECT_NE(r.out.find("Subject: News\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the news."), std::string::npos) << r.out;
    r = run({"maillog", "resend", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(sink.waitForMessages(4));
    EXPECT_EQ(run({"maillog", "list"}).out.find("\n2\t") != std::string::npos, true);
    EXPECT_EQ(run({"maillog", "show", "9"}).exitCode, 1);
    EXPECT_EQ(run({"maillog", "frobnicate"}).exitCode, 2);
}

TEST_F(CliSend, ManualListAndUsageErrors) {
    SmtpSink sink;
    setUpList(1, sink);
    home.write("to.txt", "Lee, Ann <ann@example.com>\nnot valid\nbob@example.com\n");
    auto r = run({"send", "--subject", "S", "--body-file", home.file("body.txt"), "--recipients",
                  home.file("to.txt"), "--ignore-invalid", "--method", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("1 of the specified addresses were rejected as invalid."), std::string::npos)
        << r.err;
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].rcptTo, (Strings{"ann@example.com", "bob@example.com"}));

    EXPECT_EQ(run({"send", "--subject", "S"}).exitCode, 2);
    EXPECT_EQ(run({"send", "--subject", "S", "--body-file", "x", "--html-file", "y"}).exitCode, 2);
    EXPECT_EQ(run({"send", "--subject", "S", "--body-file", home.file("body.txt"), "--all", "--filter", "x"})
                  .exitCode,
              2);
}

TEST_F(CliSend, KilledSendingResumesWithEachRecipientOnce) {
    SinkOptions o;
    o.recordBytes = false;
    SmtpSink sink(o);
    const int total = 10000, perEmail = 20;
    setUpList(total, sink);
    pid_t pid =
        startOrvantis(home.path(), {"send", "--subject", "News", "--body-file", home.file("body.txt"),
                                    "--all", "--per-email", std::to_string(perEmail), "--method", "3"});
    EXPECT_TRUE(sink.waitForMessages(40, 60000));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitOrvantis(pid), -SIGKILL) << "the sending ended before it could be killed";
    const size_t before = sink.messageCount();
    ASSERT_LT(before, static_cast<size_t>(total / perEmail));

    auto r = run({"send", "--resume"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The sink records each mail before it answers it, so a finished run's mails are all there.
    std::map<std::string, int> seen;
    auto mails = sink.messages();
    for (const auto &m : mails)
        for (const auto &a : m.rcptTo)
            ++seen[a];
    ASSERT_EQ(seen.size(), static_cast<size_t>(total));
    // Duplicates only from the one e-mail in flight at the kill.
    std::set<std::string> twice;
    for (const auto &[a, n] : seen) {
        EXPECT_LE(n, 2) << a;
        if (n == 2)
            twice.insert(a);
    }
    EXPECT_LE(twice.size(), static_cast<size_t>(perEmail));
    if (!twice.empty()) {
        bool inOneMail = false;
        for (const auto &m : mails)
            inOneMail =
                inOneMail || std::includes(m.rcptTo.begin(), m.rcptTo.end(), twice.begin(), twice.end());
        EXPECT_TRUE(inOneMail);
    }
    EXPECT_EQ(run({"send", "--resume"}).exitCode, 1);
}
