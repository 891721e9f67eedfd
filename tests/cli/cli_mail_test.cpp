// The mail commands of the binary: compose prints what the composer makes, send-test sends through
// the configured transport, config set takes the new sending settings, and an `add` sends its
// acknowledgement through a real SMTP sink when the settings ask for it.
#include "support/cli_runner.h"
#include "support/mime_reader.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace orv::test;

namespace {
// Each test gets its own home directory, and every `run` passes it to the binary, so settings
// written by `config set` last for the rest of that test only. SetUp writes the sender address,
// sender name and RemoveAddress first, because compose builds its From and List-Unsubscribe
// headers from them.
struct CliMail : ::testing::Test {
    TempDir home;
    void SetUp() override {
        for (auto kv :
             std::vector<std::pair<std::string, std::string>>{{"SMTPEmail", "owner@example.org"},
                                                              {"SMTPName", "List Owner"},
                                                              {"RemoveAddress", "leave@example.org"}})
            ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0);
    }
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    // The port comes from the sink, so the sink must be constructed before this call. Each setting
    // is a separate run that must exit 0.
    void useSink(const SmtpSink &sink) {
        ASSERT_EQ(run({"config", "set", "SMTPHost", "127.0.0.1"}).exitCode, 0);
        ASSERT_EQ(run({"config", "set", "SMTPPort", std::to_string(sink.port())}).exitCode, 0);
    }
};
} // namespace

TEST_F(CliMail, ComposePrintsTheMessage) {
    home.write("body.html", "<p>Grüße</p>");
    home.write("a.txt", "attached");
    auto r =
        run({"compose", "--to", "Zoë <zoe@example.com>", "--cc", "c@example.com", "--subject", "Hi",
             "--body-file", home.file("body.html"), "--html", "--attach", home.file("a.txt"), "--list-mail"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The composed message is printed with CRLF line ends.
    EXPECT_NE(r.out.find("\r\n"), std::string::npos);
    ParsedMail p(r.out);
    // The HTML body becomes a plain-text and HTML alternative pair. The attached a.txt is a
    // text/plain sibling, and a mixed container wraps both.
    EXPECT_EQ(p.layout(), "multipart/mixed(multipart/alternative(text/plain,text/html),text/plain)");
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_FROM),
              std::vector<std::string>{"List Owner <owner@example.org>"});
    EXPECT_EQ(p.addresses(GMIME_ADDRESS_TYPE_TO), std::vector<std::string>{"Zoë <zoe@example.com>"});
    // `--list-mail` adds this header, built from the RemoveAddress set in SetUp.
    EXPECT_EQ(p.header("List-Unsubscribe"), "<mailto:leave@example.org?subject=unsubscribe>");

    // `--ack` marks the message with Auto-Submitted: auto-replied.
    r = run({"compose", "--to", "a@example.com", "--ack"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsedMail(r.out).header("Auto-Submitted"), "auto-replied");

    // An address that carries CR LF followed by a second header line is refused with exit 1.
    // Nothing is printed, so no partial message reaches stdout.
    r = run({"compose", "--to", "a@example.com\r\nBcc: x@evil.example"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    // A compose with no arguments is a usage error (2), which is kept apart from a failed compose
    // (1).
    EXPECT_EQ(run({"compose"}).exitCode, 2);
}

TEST_F(CliMail, SendTestReportsTheTransportsAnswer) {
    SmtpSink sink;
    useSink(sink);
    // Method 3 sends through the host and port that useSink set, so the sink receives the message
    // with its subject.
    auto r = run({"send-test", "--to", "a@example.com", "--method", "3", "--subject", "Probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(ParsedMail(sink.messages()[0].bytes).subject(), "Probe");

    // With the port changed, method 3 can no longer connect. It fails with exit 1 and reports a
    // connection error on stderr.
    ASSERT_EQ(run({"config", "set", "SMTPPort", "1"}).exitCode, 0); // nothing listens there
    r = run({"send-test", "--to", "a@example.com", "--method", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error connecting to the Internet"), std::string::npos) << r.err;

    // Method 4 fails with its own error text, apart from the one method 3 gives.
    r = run({"send-test", "--to", "a@example.com", "--method", "4"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error registering SMTP Server!"), std::string::npos) << r.err;
}

TEST_F(CliMail, ConfigTakesTheSendingSettings) {
    // These are the defaults before anything is set.
    EXPECT_EQ(run({"config", "get", "SendmailCommand"}).out, "/usr/sbin/sendmail -t -i\n");
    EXPECT_EQ(run({"config", "get", "SMTPSecurity"}).out, "none\n");
    EXPECT_EQ(run({"config", "set", "SMTPSecurity", "starttls"}).exitCode, 0);
    EXPECT_EQ(run({"config", "get", "SMTPSecurity"}).out, "starttls\n");
    // An unknown security value is refused with a nonzero exit.
    EXPECT_NE(run({"config", "set", "SMTPSecurity", "ssl3"}).exitCode, 0);
    EXPECT_EQ(run({"config", "set", "SMTPCAFile", "/etc/ssl/private-ca.pem"}).exitCode, 0);
    EXPECT_EQ(run({"config", "get", "SMTPCAFile"}).out, "/etc/ssl/private-ca.pem\n");
    // An empty sendmail command is refused, and a non-empty path is then stored as given.
    EXPECT_NE(run({"config", "set", "SendmailCommand", ""}).exitCode, 0);
    EXPECT_EQ(run({"config", "set", "SendmailCommand", "/usr/lib/sendmail -t -i"}).exitCode, 0);
    EXPECT_EQ(run({"config", "get", "SendmailCommand"}).out, "/usr/lib/sendmail -t -i\n");
}

TEST_F(CliMail, AnAddSendsItsAcknowledgementThroughTheSink) {
    SmtpSink sink;
    useSink(sink);
    // An acknowledgement for a manual `add` needs all three settings: send method 3, subscription
    // acknowledgements on, and manual entries acknowledged.
    for (auto kv : std::vector<std::pair<std::string, std::string>>{
             {"AltSendMethod", "3"}, {"SubAcknowledgement", "true"}, {"AckManualEntries", "true"}})
        ASSERT_EQ(run({"config", "set", kv.first, kv.second}).exitCode, 0);
    auto r = run({"--yes", "add", "ann@example.com"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Entered Successfully\n");
    ASSERT_TRUE(sink.waitForMessages(1));
    auto got = sink.messages()[0];
    // The acknowledgement goes out with an empty envelope sender.
    EXPECT_EQ(got.mailFrom, "<>");
    EXPECT_EQ(got.rcptTo, std::vector<std::string>{"ann@example.com"});
    ParsedMail p(got.bytes);
    EXPECT_EQ(p.subject(), "Mailing List Subscription");
    // The first leaf part holds the acknowledgement text, which names the added address.
    EXPECT_NE(ParsedMail::text(p.leaves()[0])
                  .find("The e-mail address, ann@example.com, was successfully added to"),
              std::string::npos);
    // Each successful acknowledgement send is also recorded in DB/log.txt under the home
    // directory.
    auto log = home.read("DB/log.txt");
    EXPECT_NE(log.find("Successful send of Acknowledgement e-mail to ann@example.com"), std::string::npos);

    // Without AckManualEntries a manual entry is not acknowledged.
    ASSERT_EQ(run({"config", "set", "AckManualEntries", "false"}).exitCode, 0);
    ASSERT_EQ(run({"add", "bob@example.com"}).exitCode, 0);
    // The short timeout bounds the wait for a message that must not arrive. A false return means
    // only the first message ever reached the sink.
    EXPECT_FALSE(sink.waitForMessages(2, 500));
}
