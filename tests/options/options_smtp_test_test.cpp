// "Test" of the SMTP settings against the test SMTP server: each step reported, a refused login and a
// server without STARTTLS told in words, and never a message sent.
#include "options/smtp_test.h"
#include "support/smtp_sink.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

outgoing::SmtpConfig configFor(const test::SmtpSink &sink, outgoing::SmtpSecurity security) {
    outgoing::SmtpConfig c;
    c.host = "127.0.0.1";
    c.port = sink.port();
    c.security = security;
    c.caFile = sink.certificatePath();
    c.connectTimeoutSec = c.responseTimeoutSec = 10;
    return c;
}

// Flattens the steps for a single comparison: a passed Connect and a failed Login give "Connect to
// host:port+;Login-;".
std::string stepNames(const options::SmtpTestResult &r) {
    std::string out;
    for (const auto &s : r.steps)
        out += s.name + (s.ok ? "+" : "-") + ";";
    return out;
}

// A sink that requires STARTTLS and accepts only user "sender" with password "right-one".
test::SinkOptions startTlsWithLogin() {
    test::SinkOptions o;
    o.security = test::SinkOptions::StartTls;
    o.user = "sender";
    o.password = "right-one";
    return o;
}

TEST(SmtpTest, StartTlsAndLoginSucceedStepByStepWithoutSending) {
    test::SmtpSink sink(startTlsWithLogin());
    auto config = configFor(sink, outgoing::SmtpSecurity::StartTls);
    config.logon = true;
    config.user = "sender";
    config.password = "right-one";
    const options::SmtpTestResult r = options::testSmtpServer(config);
    EXPECT_TRUE(r.ok) << r.message;
    // The order is connect, EHLO, STARTTLS, EHLO again over the encrypted link, login and NOOP;
    // NOOP closes the test where a send would be.
    EXPECT_EQ(stepNames(r), "Connect to 127.0.0.1:" + std::to_string(sink.port()) +
                                "+;EHLO+;STARTTLS+;EHLO (encrypted)+;Login (AUTH PLAIN)+;NOOP+;");
    EXPECT_NE(r.message.find("The SMTP settings work. No mail was sent."), std::string::npos);
    // The password must never appear in the report.
    EXPECT_EQ(r.message.find("right-one"), std::string::npos);
    EXPECT_EQ(sink.messageCount(), 0u);
}

TEST(SmtpTest, AWrongPasswordIsTheFailedLoginStep) {
    test::SmtpSink sink(startTlsWithLogin());
    auto config = configFor(sink, outgoing::SmtpSecurity::StartTls);
    config.logon = true;
    config.user = "sender";
    config.password = "wrong-one";
    const options::SmtpTestResult r = options::testSmtpServer(config);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.steps.empty());
    // The failing step is the last one reported, and its detail carries the server's 535 reply.
    EXPECT_EQ(r.steps.back().name, "Login (AUTH PLAIN)");
    EXPECT_NE(r.steps.back().detail.find("The server refused the user name or password (535"),
              std::string::npos)
        << r.message;
    EXPECT_EQ(r.message.find("wrong-one"), std::string::npos);
    EXPECT_NE(r.message.find("The SMTP settings do not work. No mail was sent."), std::string::npos);
}

TEST(SmtpTest, StartTlsAskedOfAServerThatDoesNotOfferIt) {
    // The default sink is plain and its EHLO answer has no STARTTLS.
    test::SmtpSink sink; // plain: no STARTTLS in its EHLO answer
    const options::SmtpTestResult r =
        options::testSmtpServer(configFor(sink, outgoing::SmtpSecurity::StartTls));
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.steps.empty());
    EXPECT_EQ(r.steps.back().name, "STARTTLS");
    EXPECT_EQ(r.steps.back().detail,
              "The server does not offer STARTTLS, so the connection cannot be encrypted.")
        << r.message;

    // Without STARTTLS required the same server passes, its plain connection told.
    const options::SmtpTestResult plain =
        options::testSmtpServer(configFor(sink, outgoing::SmtpSecurity::None));
    EXPECT_TRUE(plain.ok) << plain.message;
    // With security None, the missing STARTTLS is reported as OK with a note rather than as a
    // failure.
    EXPECT_NE(plain.message.find("STARTTLS: OK - Not offered by the server"), std::string::npos);
}

TEST(SmtpTest, NoServerListening) {
    test::SmtpSink sink;
    auto config = configFor(sink, outgoing::SmtpSecurity::None);
    // The sink is stopped after its port is taken, so nothing listens there and only the failed
    // connect step is reported.
    sink.stop();
    const options::SmtpTestResult r = options::testSmtpServer(config);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_FALSE(r.steps[0].detail.empty());
}

// A server whose EHLO answer offers no AUTH lets the connection pass without a login: the login
// asked for is then the failed step. (The test server always offers AUTH, so its dialogue is given.)
TEST(SmtpTestReading, LoginAskedOfAServerWithoutAuth) {
    // No port is set, and the expected step name shows 25, which is therefore the config's default
    // port.
    outgoing::SmtpConfig config;
    config.host = "mail.example.org";
    config.logon = true;
    outgoing::SmtpOutcome outcome;
    outcome.ok = true;
    // Neither EHLO answer lists AUTH, so the dialogue has no login exchange.
    outcome.dialogue = {"S: 220 mail.example.org ESMTP",
                        "C: EHLO",
                        "S: 250-mail.example.org",
                        "S: 250-STARTTLS",
                        "S: 250 SIZE 1000",
                        "C: STARTTLS",
                        "S: 220 Go ahead",
                        "C: EHLO",
                        "S: 250-mail.example.org",
                        "S: 250 SIZE 1000",
                        "C: NOOP",
                        "S: 250 OK"};
    const options::SmtpTestResult r = options::readSmtpTest(config, outcome);
    EXPECT_FALSE(r.ok);
    // The login asked for is appended after NOOP as the one failed step.
    EXPECT_EQ(stepNames(r),
              "Connect to mail.example.org:25+;EHLO+;STARTTLS+;EHLO (encrypted)+;NOOP+;Login-;");
    EXPECT_EQ(r.steps.back().detail,
              "The server offers no login (AUTH), so the user name and password cannot be used.");
}

} // namespace
