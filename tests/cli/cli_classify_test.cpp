// `orvantis classify`: message files handled as a scan handles them, the printed outcome lines, the
// dry run that changes nothing, confirmations through a real SMTP sink and the exit status.
#include "support/cli_runner.h"
#include "support/mime_reader.h"
#include "support/smtp_sink.h"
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
    // eml writes a CRLF message with a fixed To and Date and returns its path, which classify
    // echoes as the first output column. Writing the same name again replaces the file.
    std::string eml(const std::string &name, const std::string &from, const std::string &subject,
                    const std::string &body) {
        mail.write(name, "From: " + from + "\r\nTo: list@list.example\r\nSubject: " + subject +
                             "\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\n" + body);
        return mail.file(name);
    }
    // items returns only the Item column, in "Index" order. It has the same open/prepare/close
    // pattern as the bounce fixture, and an empty result if the open fails.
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
                                "<gone@example.com> failed\r\n<ann@example.com>: 550 5.1.1 unknown\r\n");
    const std::string none = eml("none.eml", "cy@example.org", "Hello", "How are you?\r\n");

    // The dry run decides the same, and leaves the list as it was.
    auto dry = run({"classify", "--dry-run", sub, chg, bnc, none});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    // A change lists old then new, comma-separated. A not-handled file still prints the tab before
    // its empty address column.
    const std::string expected = sub + "\tsubscribe\tann@example.com\n" + chg +
                                 "\tchange\told@example.com,new@example.com\n" + bnc +
                                 "\tbounce\tann@example.com\n" + none + "\tnot-handled\t\n";
    EXPECT_EQ(dry.out, expected);
    // After the dry run only the SetUp entry remains.
    EXPECT_EQ(items(), std::vector<std::string>{"old@example.com"});
    // The dry run may leave no log at all. The check passes when the log is absent or does not
    // name ann.
    EXPECT_FALSE(home.exists("DB/log.txt") &&
                 home.read("DB/log.txt").find("ann@example.com") != std::string::npos);

    auto real = run({"classify", sub, chg, bnc, none});
    EXPECT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(real.out, expected);
    EXPECT_EQ(items(), (std::vector<std::string>{"new@example.com", "ann@example.com"}));

    auto explained = run({"classify", "--dry-run", "--explain", bnc});
    // gone@example.com failed too, but the list never sent to it: only entries are bounced
    EXPECT_EQ(explained.out, bnc + "\tbounce\tann@example.com\tfallback"
                                   "\tauto-reply=off,delivery-warning=off,web-form=off,bounce=yes\n");
}

// --explain names the rules tried for every outcome, and the one that decided.
TEST_F(CliClassify, ExplainShowsTheRulesOfEveryOutcome) {
    const std::string sub = eml("sub.eml", "ann@example.com", "subscribe", "");
    const std::string none = eml("none.eml", "cy@example.org", "Hello", "How are you?\r\n");
    // The List-Unsubscribe header makes the classifier stop at list-mail=yes, before the request
    // rule can read "Subscribe" in the body.
    mail.write("news.eml", "From: News <news@shop.example>\r\nTo: ann@example.com\r\n"
                           "List-Unsubscribe: <mailto:leave@shop.example>\r\nSubject: Our December news\r\n"
                           "\r\nSubscribe to our offers!\r\n");
    const std::string news = mail.file("news.eml");
    auto r = run({"classify", "--dry-run", "--explain", sub, none, news});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // This prefix is shared by all three expected lines. The rule column stays empty for outcomes
    // that the bounce reader did not decide.
    const std::string off = "auto-reply=off,delivery-warning=off,web-form=off,bounce=no,";
    EXPECT_EQ(r.out, sub + "\tsubscribe\tann@example.com\t\t" + off +
                         "list-mail=no,confirmation=no,request=yes\n" + none + "\tnot-handled\t\t\t" + off +
                         "list-mail=no,confirmation=no,request=no\n" + news + "\tnot-handled\t\t\t" + off +
                         "list-mail=yes\n");
}

// A line break or tab decoded from the message never breaks the output's lines or columns.
TEST_F(CliClassify, EachOutputLineStaysOneLine) {
    mail.write("crlf.eml", "From: ann@example.com\r\nTo: list@list.example\r\n"
                           "Subject: =?utf-8?q?subscribe_bo@example.net=0D=0Ainjected=0Aline?=\r\n\r\n");
    mail.write("tab.eml", "From: ann@example.com\r\nTo: list@list.example\r\nSubject: hi\r\n\r\n"
                          "subscribe cy@example.org\tnews\r\n");
    const std::string crlf = mail.file("crlf.eml"), tab = mail.file("tab.eml");
    auto r = run({"classify", "--dry-run", crlf, tab});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A tab from the body is printed as the two characters backslash and t, so the column count
    // stays fixed.
    EXPECT_EQ(r.out, crlf + "\tsubscribe\tbo@example.net\n" + tab + "\tsubscribe\tcy@example.org\\tnews\n");
}

TEST_F(CliClassify, UnreadableFilesFailTheRunButNotTheOthers) {
    const std::string sub = eml("sub.eml", "ann@example.com", "subscribe", "");
    // The missing file is named first, so this run shows that a later file is still classified
    // after a read failure.
    auto r = run({"classify", mail.file("missing.eml"), sub});
    // A read failure gives exit 1, while a run with no files at all is a usage error with exit 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.eml: cannot be read"), std::string::npos);
    EXPECT_EQ(r.out, sub + "\tsubscribe\tann@example.com\n");
    EXPECT_EQ(run({"classify"}).exitCode, 2);
}

// A confirmation e-mail that cannot be sent now waits in the outbox (logged once): the request waits
// for its confirmation, and `outbox flush` (or the next run) sends it once the server answers.
TEST_F(CliClassify, AConfirmationThatCannotBeSentWaitsInTheOutbox) {
    // ConfirmRequests 1 turns a request about another address into a confirmation e-mail. Port 1
    // on localhost makes each send fail.
    ASSERT_EQ(run({"config", "set", "ConfirmRequests", "1"}).exitCode, 0);
    for (auto kv :
         std::vector<std::pair<std::string, std::string>>{{"SMTPEmail", "list@list.example"},
                                                          {"AltSendMethod", "3"},
                                                          {"SMTPHost", "127.0.0.1"},
                                                          {"SMTPPort", "1"}}) // nothing listens there
        ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0);
    const std::string other = eml("other.eml", "thief@example.com", "unsubscribe old@example.com", "");
    auto dry = run({"classify", "--dry-run", other});
    EXPECT_EQ(dry.out, other + "\tconfirm-requested\told@example.com\n");
    auto r = run({"classify", other});
    EXPECT_EQ(r.out, other + "\tconfirm-requested\told@example.com\n");
    EXPECT_EQ(items(), std::vector<std::string>{"old@example.com"});
    // count re-reads the log on each call, so it sees lines written by later runs. Advancing past
    // each match counts every occurrence.
    auto count = [&](const std::string &text) {
        std::string log = home.read("DB/log.txt");
        int n = 0;
        for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(count("Error sending Confirmation e-mail to old@example.com"), 1);
    // The failed retry is counted as failed but adds no second error line to the log.
    r = run({"outbox", "flush"}); // still nobody there: tried, not logged again
    EXPECT_EQ(r.out, "sent\t0\nfailed\t1\n");
    EXPECT_EQ(count("Error sending Confirmation e-mail to old@example.com"), 1);

    SmtpSink sink;
    ASSERT_EQ(run({"config", "set", "SMTPPort", std::to_string(sink.port())}).exitCode, 0);
    // With the sink listening on the configured port, the waiting confirmation is sent.
    r = run({"outbox", "flush"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "sent\t1\nfailed\t0\n");
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].rcptTo, std::vector<std::string>{"old@example.com"});
    EXPECT_EQ(count("Confirmation e-mail sent to old@example.com"), 1);
    // Once sent, the confirmation leaves the outbox, so a further flush has nothing to do and the
    // sink still holds one message.
    EXPECT_EQ(run({"outbox", "flush"}).out, "sent\t0\nfailed\t0\n");
    EXPECT_EQ(sink.messageCount(), 1u);
    // An extra argument and an unknown outbox subcommand are both usage errors with exit 2.
    EXPECT_EQ(run({"outbox", "flush", "extra"}).exitCode, 2);
    EXPECT_EQ(run({"outbox", "send"}).exitCode, 2);
}

// The whole round: a request naming someone else, its confirmation e-mail, the reply carrying it out
// with its acknowledgement, the token reused, and a token past its expiry.
TEST_F(CliClassify, ConfirmationsRoundTripThroughTheSink) {
    // The confirmation expiry that this test relies on is 7 days, per the comment further down;
    // the setting is not changed here.
    SmtpSink sink;
    for (auto kv : std::vector<std::pair<std::string, std::string>>{{"ConfirmRequests", "1"},
                                                                    {"SMTPEmail", "list@list.example"},
                                                                    {"SMTPHost", "127.0.0.1"},
                                                                    {"SMTPPort", std::to_string(sink.port())},
                                                                    {"AltSendMethod", "3"},
                                                                    {"AddAddress", "join@list.example"},
                                                                    {"RemoveAddress", "leave@list.example"},
                                                                    {"SubAcknowledgement", "true"}})
        ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0) << kv.first;

    // The confirmation goes to the address the request would change, as an automatic answer.
    const std::string ask = eml("ask.eml", "thief@example.com", "subscribe bob@example.com", "");
    auto r = run({"classify", ask});
    ASSERT_EQ(r.out, ask + "\tconfirm-requested\tbob@example.com\n") << r.err;
    EXPECT_EQ(items(), std::vector<std::string>{"old@example.com"});
    ASSERT_TRUE(sink.waitForMessages(1));
    auto mail = sink.messages()[0];
    // The envelope sender is empty, "<>", as for an automatic answer.
    EXPECT_EQ(mail.mailFrom, "<>");
    EXPECT_EQ(mail.rcptTo, std::vector<std::string>{"bob@example.com"});
    std::string token;
    {
        ParsedMail p(mail.bytes);
        const std::string subject = p.subject();
        const auto at = subject.find("confirm ");
        ASSERT_NE(at, std::string::npos) << subject;
        // The token is whatever follows "confirm " in the subject, which is 8 characters long, and
        // must be 32 characters.
        token = subject.substr(at + 8);
        ASSERT_EQ(token.size(), 32u) << subject;
        EXPECT_NE(ParsedMail::text(p.leaves()[0]).find(token), std::string::npos);
        // A subscribe request's confirmation replies to AddAddress. The later unsubscribe's
        // confirmation replies to RemoveAddress.
        EXPECT_NE(p.header("Reply-To").find("join@list.example"), std::string::npos);
        EXPECT_NE(p.header("From").find("list@list.example"), std::string::npos);
        EXPECT_EQ(p.header("Auto-Submitted"), "auto-replied");
    }
    EXPECT_NE(home.read("DB/log.txt").find("Confirmation e-mail sent to bob@example.com"), std::string::npos);

    // Bob's reply quotes the subject (the token in upper case): the request is carried out and
    // acknowledged.
    std::string upper = token;
    // The reply carries the token in upper case, and it is still accepted as the same token.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string reply = eml("reply.eml", "Bob <bob@example.com>",
                                  "Re: Mailing List Confirmation: confirm " + upper, "Yes please.\r\n");
    r = run({"classify", reply});
    EXPECT_EQ(r.out, reply + "\tconfirmed\tbob@example.com\n") << r.err;
    EXPECT_EQ(items(), (std::vector<std::string>{"old@example.com", "bob@example.com"}));
    ASSERT_TRUE(sink.waitForMessages(2));
    auto ack = sink.messages()[1];
    EXPECT_EQ(ack.rcptTo, std::vector<std::string>{"bob@example.com"});
    // SubAcknowledgement true is what makes this second message, the acknowledgement, go to bob.
    EXPECT_EQ(ParsedMail(ack.bytes).subject(), "Mailing List Subscription");

    // A token works once: the same reply again is logged, changes nothing and is not handled.
    r = run({"classify", reply});
    EXPECT_EQ(r.out, reply + "\tnot-handled\t\n");
    EXPECT_EQ(items(), (std::vector<std::string>{"old@example.com", "bob@example.com"}));
    EXPECT_NE(home.read("DB/log.txt").find("Unknown confirmation token in a message from bob@example.com"),
              std::string::npos);

    // A token older than ConfirmExpiryDays (7) does nothing either.
    const std::string drop = eml("drop.eml", "thief@example.com", "unsubscribe old@example.com", "");
    r = run({"classify", drop});
    ASSERT_EQ(r.out, drop + "\tconfirm-requested\told@example.com\n") << r.err;
    ASSERT_TRUE(sink.waitForMessages(3));
    auto second = sink.messages()[2];
    EXPECT_EQ(second.rcptTo, std::vector<std::string>{"old@example.com"});
    std::string token2;
    {
        ParsedMail p(second.bytes);
        EXPECT_NE(p.header("Reply-To").find("leave@list.example"), std::string::npos);
        // The token is taken as the last 32 characters of the subject.
        token2 = p.subject().substr(p.subject().size() - 32);
    }
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(home.file("DB/mailconf.DAT").c_str(), &db), SQLITE_OK);
        // The stored creation time moves back 8 days (8 * 86400 seconds), one day past the 7-day
        // expiry. A change count of 1 shows the table holds a single row at this point.
        EXPECT_EQ(
            sqlite3_exec(db, "UPDATE mailconf SET Created = Created - 8 * 86400", nullptr, nullptr, nullptr),
            SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    const std::string late = eml("late.eml", "old@example.com", "confirm " + token2, "");
    r = run({"classify", late});
    EXPECT_EQ(r.out, late + "\tnot-handled\t\n");
    EXPECT_EQ(items(), (std::vector<std::string>{"old@example.com", "bob@example.com"}));
    EXPECT_NE(home.read("DB/log.txt").find("Expired confirmation token in a message from old@example.com"),
              std::string::npos);
    // Waiting 500 ms for a fourth message shows that the expired token sent no acknowledgement.
    EXPECT_FALSE(sink.waitForMessages(4, 500));
}
} // namespace
