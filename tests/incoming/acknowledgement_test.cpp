// SendAcknowledgement: the two flags, the plain address check, the templates with %RESULT% replaced
// once per placeholder, mail-system addresses left alone, the log lines, and the headers and null
// sender an acknowledgement carries on the wire.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "incoming/acknowledgement.h"
#include "incoming/outbox/outbox.h"
#include "listdb/database.h"
#include "listdb/sql.h"
#include "outgoing/mail/mail_send.h"
#include "support/mime_reader.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orv;
using namespace orv::test;

namespace {

// The settings live in a temp folder, and mail goes to a shell script standing in for sendmail.
// The acknowledgement module obtains the mail sender only through a factory, which counts how
// often it is called.
struct AckFixture : ::testing::Test {
    TempDir dir;
    core::Settings settings{dir.path(), dir.path()};
    core::Logs logs;
    ScriptedOperator op; // any box fails the test: acknowledgements never show anything
    core::Progress progress{op};
    outgoing::TdmMailSend mail{{settings, logs, op, progress}};
    int mailSendAsked = 0;
    // The factory always returns the same mail object. mailSendAsked lets a test check the sender
    // was never needed.
    incoming::Acknowledgements acks{settings, logs, [this]() -> outgoing::TdmMailSend & {
                                        ++mailSendAsked;
                                        return mail;
                                    }};

    void SetUp() override {
        // This address becomes the From header of each acknowledgement (checked at 815).
        settings.SMTPEmail = "owner@example.org";
        // With method 0, messages go to SendmailCommand and so to the script. Tests set 3 to send
        // over SMTP instead.
        settings.AltSendMethod = 0;
        settings.SubAcknowledgement = settings.UnsubAcknowledgement = true;
        logs.setDatabaseFolder(dir.path());
        // With the log kept, each outcome is written to log.txt in the database folder; logLines
        // reads it.
        logs.setMaintainLog(true);
        // Each submission appends its message to "sent", separated by a line "=====".
        dir.write("fake-sendmail",
                  "#!/bin/sh\ncat >> \"" + dir.path() + "sent\"\necho ===== >> \"" + dir.path() + "sent\"\n");
        ::chmod(dir.file("fake-sendmail").c_str(), 0700);
        settings.SendmailCommand = dir.file("fake-sendmail");
    }
    // No box is ever scripted, so verifyDone fails the test if any box was shown.
    void TearDown() override { op.verifyDone(); }

    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        if (!dir.exists("sent"))
            return out;
        std::string all = dir.read("sent"), sep = "=====\n";
        // Only text before each separator is taken, so nothing after the last separator is added.
        // For example, "A\n=====\nB\n=====\n" gives {"A\n", "B\n"}.
        for (size_t pos = 0, e; (e = all.find(sep, pos)) != std::string::npos; pos = e + sep.size())
            out.push_back(all.substr(pos, e - pos));
        return out;
    }
    std::vector<std::string> logLines() const {
        return dir.exists("log.txt") ? dir.lines("log.txt") : std::vector<std::string>{};
    }
};

// The body is the text of the first leaf part, with trailing line breaks trimmed so templates
// compare without them.
std::string bodyOf(const std::string &bytes) {
    ParsedMail p(bytes);
    std::string t = ParsedMail::text(p.leaves()[0]);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    return t;
}

// Log lines carry a prefix before the message, so only their ends are compared.
bool endsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST_F(AckFixture, EachDirectionFollowsItsOwnFlag) {
    struct Case {
        // A subscribe follows only SubAcknowledgement and an unsubscribe follows only
        // UnsubAcknowledgement. The other flag never matters; the last case has both off.
        bool subscribe, sub, unsub, sent;
    } cases[] = {{true, true, false, true},
                 {true, false, true, false},
                 {false, true, false, false},
                 {false, false, true, true},
                 {true, false, false, false}};
    for (const auto &c : cases) {
        // The capture file is removed before each case so the count covers that case alone.
        std::remove(dir.file("sent").c_str());
        settings.SubAcknowledgement = c.sub;
        settings.UnsubAcknowledgement = c.unsub;
        acks.SendAcknowledgement("ann@example.com", "done", c.subscribe);
        EXPECT_EQ(sent().size(), c.sent ? 1u : 0u) << c.subscribe << c.sub << c.unsub;
    }
}

TEST_F(AckFixture, ThePlainAddressCheckAppliesNotTheExceptionList) {
    // The exception list is turned on but does not apply here. The hotmail address is still
    // acknowledged at 752.
    settings.Except = {"hotmail"};
    settings.ExceptEnabled = true;
    // An address that fails the plain check sends nothing, and the mail sender is never requested.
    acks.SendAcknowledgement("not-an-address", "x", true);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(mailSendAsked, 0) << "the mail-send module is not needed for nothing";
    acks.SendAcknowledgement("someone@hotmail.com", "x", true);
    EXPECT_EQ(sent().size(), 1u);
}

// Three sends check the default subscribe template and a custom unsubscribe template without a
// placeholder. The last is a custom subscribe template whose result itself holds "%RESULT%"; it is
// inserted once per placeholder and not replaced again. Subjects are used as they stand, and
// template lines are joined with "\n".
TEST_F(AckFixture, TemplatesSubjectsAndTheResultPlaceholder) {
    // The default template: the result in its place, the subject as it stands.
    acks.SendAcknowledgement("ann@example.com", "The e-mail address, ann@example.com, was added.", true);
    settings.UnSubAck = {"Gone.", "No placeholder here."};
    settings.UnAckSubject = "About %RESULT%";
    acks.SendAcknowledgement("ann@example.com", "ignored", false);
    settings.SubAck = {"A: %RESULT%", "B: %RESULT%"};
    acks.SendAcknowledgement("ann@example.com", "group %RESULT% x", true);
    auto mails = sent();
    ASSERT_EQ(mails.size(), 3u);
    ParsedMail first(mails[0]);
    EXPECT_EQ(first.subject(), "Mailing List Subscription");
    EXPECT_EQ(bodyOf(mails[0]), "Your subscription request has been processed:\n\n"
                                "The e-mail address, ann@example.com, was added.\n\n"
                                "If this action was incorrect, please reply to this \n"
                                "e-mail and advise us of the problem.\n\nThank you\n\nWebmaster");
    EXPECT_EQ(ParsedMail(mails[1]).subject(), "About %RESULT%");
    EXPECT_EQ(bodyOf(mails[1]), "Gone.\nNo placeholder here.");
    EXPECT_EQ(bodyOf(mails[2]), "A: group %RESULT% x\nB: group %RESULT% x");
    EXPECT_EQ(first.header("Auto-Submitted"), "auto-replied");
}

TEST_F(AckFixture, MailSystemAddressesAreNeverAnswered) {
    // These addresses match in any letter case and are never answered. The near-miss names at 785
    // are not treated as mail-system addresses.
    for (const char *a : {"MAILER-DAEMON@example.com", "postmaster@example.com", "noreply@example.com",
                          "no-reply@example.com", "No_Reply.News@example.com", "do-not-reply@example.com"}) {
        EXPECT_TRUE(incoming::IsMailSystemAddress(a)) << a;
        acks.SendAcknowledgement(a, "x", true);
    }
    EXPECT_TRUE(sent().empty());
    for (const char *a : {"norah@example.com", "post@example.com", "reply@example.com"})
        EXPECT_FALSE(incoming::IsMailSystemAddress(a)) << a;
}

TEST_F(AckFixture, OutcomesAreLoggedAndFailuresNeverShown) {
    // Three sends cover success, a missing sendmail program and SMTP without a host. Each must
    // leave exactly one log line, and none may show a box.
    acks.SendAcknowledgement("ann@example.com", "x", true);
    settings.SendmailCommand = dir.file("missing-program");
    acks.SendAcknowledgement("bob@example.com", "x", true);
    settings.AltSendMethod = 3; // no SMTP server set: refused, logged, not shown
    acks.SendAcknowledgement("cy@example.com", "x", false);
    auto log = logLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(endsWith(log[0], "Successful send of Acknowledgement e-mail to ann@example.com")) << log[0];
    EXPECT_TRUE(endsWith(log[1], "Error sending Acknowledgement e-mail to bob@example.com")) << log[1];
    EXPECT_TRUE(endsWith(log[2], "Error sending Acknowledgement e-mail to cy@example.com")) << log[2];
    EXPECT_TRUE(op.boxes().empty());
}

TEST_F(AckFixture, OverSmtpItGoesWithTheNullSender) {
    SmtpSink sink;
    settings.AltSendMethod = 3;
    settings.SMTPHost = "127.0.0.1";
    settings.SMTPPort = sink.port();
    acks.SendAcknowledgement("ann@example.com", "added", true);
    // The wait is asserted, so a missing delivery fails here instead of at the index below.
    ASSERT_TRUE(sink.waitForMessages(1));
    auto got = sink.messages()[0];
    // The envelope sender is empty, one recipient is given, and the From header carries the owner
    // address with an empty display name.
    EXPECT_EQ(got.mailFrom, "<>");
    EXPECT_EQ(got.rcptTo, std::vector<std::string>{"ann@example.com"});
    ParsedMail p(got.bytes);
    EXPECT_EQ(p.header("Auto-Submitted"), "auto-replied");
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_FROM), std::vector<std::string>{" <owner@example.org>"});
    EXPECT_EQ(sink.connections(), 1);
}

// With an outbox (a scan's batch, a classification), an acknowledgement is written in the request's
// transaction: gone with a roll-back, sent once after the commit with its log line, and an outbox
// left by a killed run is sent by the next flush, never twice.
TEST_F(AckFixture, ThroughTheOutboxOnlyWhatWasCommittedAndOnce) {
    listdb::Connection db(dir.file("main.db"), true);
    // The outbox gets a fixed clock, so the time of each queued row does not depend on when the
    // test runs.
    incoming::Outbox outbox(db, dir.path(), [] { return std::int64_t{1'800'000'000}; });
    auto flush = [&] {
        // Each waiting mail is handed to acks.deliver, and the number actually sent is returned.
        return outbox.flush(logs, [&](const incoming::OutboxMail &m) { return acks.deliver(m); }).sent;
    };
    // While an outbox is set, SendAcknowledgement queues its mail in the current transaction
    // instead of sending it.
    acks.queueIn(&outbox);
    {
        listdb::Transaction t(db);
        // The transaction ends without commit, so the queued row is rolled back and the flush at
        // 833 finds nothing.
        acks.SendAcknowledgement("ann@example.com", "added", true);
    } // rolled back
    EXPECT_EQ(flush(), 0);
    {
        listdb::Transaction t(db);
        acks.SendAcknowledgement("bob@example.com", "added", true);
        t.commit();
    }
    EXPECT_TRUE(sent().empty()); // not before the flush
    EXPECT_EQ(outbox.waiting(), 1);
    EXPECT_EQ(flush(), 1);
    // A second flush sends nothing, so a mail flushed once is never sent twice.
    EXPECT_EQ(flush(), 0);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_NE(sent()[0].find("bob@example.com"), std::string::npos);
    EXPECT_EQ(outbox.waiting(), 0);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("Successful send of Acknowledgement e-mail to bob@example.com"),
              std::string::npos);
    // A refused send is logged and not tried again.
    settings.SendmailCommand = dir.file("missing-sendmail");
    acks.SendAcknowledgement("cy@example.com", "added", true);
    // The refused mail counts as not sent but is also no longer waiting, so no later flush tries
    // it again. Its error line is still logged.
    EXPECT_EQ(flush(), 0);
    EXPECT_EQ(outbox.waiting(), 0);
    EXPECT_NE(logLines().back().find("Error sending Acknowledgement e-mail to cy@example.com"),
              std::string::npos);
    // Clearing the outbox restores immediate sending.
    acks.queueIn(nullptr);
    settings.SendmailCommand = dir.file("fake-sendmail");
    acks.SendAcknowledgement("dee@example.com", "added", true);
    // Two mails are expected: bob's from the flush and dee's sent at once, since cy's was refused.
    EXPECT_EQ(sent().size(), 2u); // at once again
}
