// SendEmail by SMTP against the aiosmtpd sink: the send log of a batch, one connection per batch,
// security and login from the settings, refused recipients, connection errors and the error dialog.
#include "mail_send_fixture.h"

#include <algorithm>

using namespace orv;
using namespace orv::test;
using core::SendErrorAnswer;
using core::SendErrorButton;

using SmtpSend = MailSendFixture;

TEST_F(SmtpSend, ABatchOnOneConnectionWritesTheSendLogPerEmail) {
    SmtpSink sink;
    useSink(sink);
    // Passing true starts a new log, which is why the second batch below begins its log with its
    // own heading.
    mail.WriteSendLog("Sending batch 1", true);
    // One explicit connect for the whole batch; with connectEach false, each SendEmail reuses it,
    // so the sink counts one connection.
    ASSERT_TRUE(mail.SMTPConnect());
    for (const char *to : {"a@example.com", "b@example.com", "c@example.com"})
        ASSERT_TRUE(send(outgoing::MethodSMTP, {to}, true, false)) << mail.lastError();
    mail.SMTPDisconnect();
    ASSERT_TRUE(sink.waitForMessages(3));
    EXPECT_EQ(sink.connections(), 1);
    // The expected log is the heading, one connect line, a four-line block per e-mail, and one
    // disconnect line at the end.
    std::vector<std::string> expected = {"Sending batch 1", "Connecting to SMTP Server: 127.0.0.1"};
    for (const char *to : {"a@example.com", "b@example.com", "c@example.com"})
        expected.insert(expected.end(),
                        {"", "Sending Message with SMTP", std::string("Adding Recipient: ") + to, "SEND OK"});
    expected.push_back("Disconnecting from SMTP Server");
    EXPECT_EQ(sendLog(), expected);
    // The progress window opened once for the whole batch and is closed again after the
    // disconnect.
    EXPECT_EQ(op.progressOpenCount, 1);
    EXPECT_FALSE(op.progressOpen);

    // ConnectEach: a connection per e-mail; a new sending starts a new log.
    mail.WriteSendLog("Sending batch 2", true);
    // These sends use the default connectEach true, so each opens its own connection: 1 + 2 = 3 in
    // total.
    ASSERT_TRUE(send(outgoing::MethodSMTP, {"d@example.com"}));
    ASSERT_TRUE(send(outgoing::MethodSMTP, {"e@example.com"}));
    ASSERT_TRUE(sink.waitForMessages(5));
    EXPECT_EQ(sink.connections(), 3);
    EXPECT_EQ(sendLog().front(), "Sending batch 2");
}

TEST_F(SmtpSend, HtmlLayoutsAndEnvelopeFollowTheArguments) {
    SmtpSink sink;
    useSink(sink);
    dir.write("a.txt", "attached");
    // An HTML body, a plain alternative and an attachment: the first message must contain a
    // multipart/alternative part.
    ASSERT_TRUE(mail.SendEmail(false, {"to@example.com"}, {"cc@example.com"}, {"bcc@example.com"}, "S",
                               "<p>x</p>", "plain x", true, {dir.file("a.txt")}, true, 3, true));
    ASSERT_TRUE(
        mail.SendEmail(false, {"to@example.com"}, {}, {}, "S", "<p>x</p>", "", true, {}, true, 3, true));
    ASSERT_TRUE(sink.waitForMessages(2));
    auto got = sink.messages();
    EXPECT_EQ(got[0].mailFrom, "owner@example.org");
    // The hidden copy is in the envelope but must not appear anywhere in the message bytes.
    EXPECT_EQ(got[0].rcptTo,
              (std::vector<std::string>{"to@example.com", "cc@example.com", "bcc@example.com"}));
    EXPECT_EQ(got[0].bytes.find("bcc@example.com"), std::string::npos);
    EXPECT_NE(got[0].bytes.find("multipart/alternative"), std::string::npos);
    // HTML with no plain text and no attachment gives a single text/html part, with no multipart
    // wrapper.
    EXPECT_EQ(got[1].bytes.find("multipart"), std::string::npos);
    EXPECT_NE(got[1].bytes.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
}

TEST_F(SmtpSend, SecurityAndLoginComeFromTheSettings) {
    SinkOptions o;
    o.security = SinkOptions::StartTls;
    o.user = "owner";
    o.password = "pw";
    SmtpSink sink(o);
    useSink(sink);
    settings.SMTPSecurity = core::MailStoreSecurity::StartTls;
    settings.SMTPLogon = true;
    settings.SMTPID = "owner";
    settings.SmtpPassword = "pw";
    // The sink's own certificate is the CA, so STARTTLS verification can succeed against the test
    // sink.
    settings.SMTPCAFile = sink.certificatePath();
    ASSERT_TRUE(send(3)) << mail.lastError();
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_TRUE(sink.messages()[0].tls);
    EXPECT_EQ(sink.messages()[0].authUser, "owner");
    // No log line may contain the password text "pw", checked across the whole log.
    for (const auto &line : sendLog())
        EXPECT_EQ(line.find("pw"), std::string::npos) << "the password never reaches the log";
}

TEST_F(SmtpSend, ARefusedRecipientIsLoggedAndShownWithTheServersReplyWhileTheOthersReceive) {
    SinkOptions o;
    o.refuse = {"gone@example.com"};
    SmtpSink sink(o);
    useSink(sink);
    const std::string reply = "550 5.1.1 <gone@example.com>: Recipient address rejected";
    op.expectSendError("Sending of message with SMTP failed with the error: \r\n\r\n"
                       "The server refused the recipients: \r\ngone@example.com: " +
                           reply,
                       {});
    // Of the two recipients, only one is refused at RCPT; the e-mail still counts as sent because
    // the other recipient accepted it.
    outgoing::SendOutcome out = mail.SendEmail(false, {"gone@example.com", "here@example.com"}, {}, {}, "S",
                                               "Body\n", "", false, {}, true, 3, true);
    ASSERT_TRUE(out.sent) << out.error;
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].rcptTo, std::vector<std::string>{"here@example.com"});
    // The outcome keeps each refusal's address with the server's full reply line; a reply starting
    // 550 reads as permanent.
    EXPECT_EQ(out.refused, (std::vector<outgoing::RecipientRefusal>{{"gone@example.com", reply}}));
    EXPECT_TRUE(out.refused[0].permanent());
    auto log = sendLog();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Recipient refused by the server: gone@example.com: " + reply),
        log.end());
    EXPECT_EQ(log.back(), "SEND OK");
}

// Every way a server can refuse one e-mail: the outcome carries its own reply (never "Error connecting
// to the Internet" unless the connection failed), the log and the error dialog show it.
TEST_F(SmtpSend, RefusalsCarryTheServersReplyAndOnlyConnectionFailuresReadAsConnectionErrors) {
    // The sink refuses one address at RCPT with a 5xx code, defers one with a 4xx code, refuses
    // one at DATA and drops the connection for one. Each e-mail has a single recipient, so every
    // case ends unsent.
    SinkOptions o;
    o.refuse = {"gone@example.com"};
    o.defer = {"busy@example.com"};
    o.refuseAtData = {"spam@example.com"};
    o.drop = {"drop@example.com"};
    SmtpSink sink(o);
    useSink(sink);
    struct Case {
        std::string to, reply;
        bool permanent, connection;
    } cases[] = {
        {"gone@example.com", "550 5.1.1 <gone@example.com>: Recipient address rejected", true, false},
        {"busy@example.com", "450 4.2.0 <busy@example.com>: Mailbox busy, try again later", false, false},
        {"spam@example.com", "554 5.7.1 Message refused for one of its recipients", true, false},
        {"drop@example.com", "Error connecting to the Internet", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        // RCPT-stage refusals get the "refused the recipients" prefix with the address; the DATA
        // refusal and the dropped connection show only the reply text.
        op.expectSendError("Sending of message with SMTP failed with the error: \r\n\r\n" +
                               (c.to == "gone@example.com" || c.to == "busy@example.com"
                                    ? "The server refused the recipients: \r\n" + c.to + ": " + c.reply
                                    : c.reply),
                           {});
        outgoing::SendOutcome out =
            mail.SendEmail(false, {c.to}, {}, {}, "S", "Body\n", "", false, {}, true, 3, true);
        EXPECT_FALSE(out.sent);
        EXPECT_EQ(out.connectionError, c.connection) << out.error;
        // Even the DATA refusal and the dropped connection are recorded as one refusal of the sole
        // recipient: 550 and 554 read as permanent, while 450 and the connection failure do not.
        ASSERT_EQ(out.refused.size(), 1u) << out.error;
        EXPECT_EQ(out.refused[0].address, c.to);
        EXPECT_EQ(out.refused[0].reply, c.reply);
        EXPECT_EQ(out.refused[0].permanent(), c.permanent);
        const auto log = sendLog();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string &l) {
            return l.rfind("SEND FAILURE: ", 0) == 0 && l.find(c.reply) != std::string::npos;
        }));
        // Each case's dialog must be used up before the next case queues its own.
        op.verifyDone();
    }
    // No case delivered a message, including the one refused only at DATA.
    EXPECT_EQ(sink.messageCount(), 0u);
}

TEST_F(SmtpSend, ConnectionFailuresReadAsErrorConnectingToTheInternet) {
    SinkOptions o;
    o.security = SinkOptions::Silent;
    SmtpSink silent(o);
    useSink(silent);
    // The sink is silent, and the two-second response timeout keeps the wait short before the
    // failure counts as a connection error.
    mail.smtpResponseTimeout = 2;
    const std::string text = "Sending of message with SMTP failed with the error: \r\n\r\n"
                             "Error connecting to the Internet";
    // The first failure ticks "Do not show further errors": the second is only logged.
    op.expectSendError(text, {SendErrorButton::Ok, true});
    EXPECT_FALSE(send(3));
    // Ticking the box in the first dialog sets HideSendErrors, so the second failure shows no
    // dialog; only one dialog is scripted.
    EXPECT_TRUE(mail.HideSendErrors);
    EXPECT_FALSE(send(3));
    EXPECT_EQ(mail.lastError(), "Error connecting to the Internet");
    auto log = sendLog();
    // Both failures are logged, one dialog shown or not.
    EXPECT_EQ(std::count(log.begin(), log.end(), "SEND FAILURE: Error connecting to the Internet"), 2);
    EXPECT_FALSE(op.progressOpen);
    EXPECT_EQ(silent.messageCount(), 0u);
}

TEST_F(SmtpSend, AbortAsksTwiceAndCancelsProcessing) {
    settings.SMTPHost = "127.0.0.1";
    // Nothing listens on port 1, so every attempt fails to connect and shows the dialog again.
    settings.SMTPPort = 1; // nothing listens there
    const std::string text = "Sending of message with SMTP failed with the error: \r\n\r\n"
                             "Error connecting to the Internet";
    int shown = 0;
    mail.ShowRecipients = [&] { ++shown; };
    // Show Recipients calls the hook and brings the dialog back; an Abort that is then declined
    // also brings it back; a confirmed Abort is followed by the question about cancelling
    // processing, and answering Yes to it cancels progress.
    op.expectSendError(text, {SendErrorButton::ShowRecipients, false})
        .expectSendError(text, {SendErrorButton::Abort, false})
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "Are you sure you want to abort sending of your message?", Answer::No)
        .expectSendError(text, {SendErrorButton::Abort, false})
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "Are you sure you want to abort sending of your message?", Answer::Yes)
        .expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
                Answer::Yes);
    EXPECT_FALSE(send(3));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(progress.ProgressCancelled());
}

TEST_F(SmtpSend, SetUpFailuresAreMessagesNotTheErrorDialog) {
    SmtpSink sink;
    useSink(sink);
    // A bad address fails before sending and shows this warning instead of the send-error dialog;
    // the log gets an "Error:" line, not SEND FAILURE.
    op.expect(BoxKind::Warning, Buttons::Ok,
              "SMTP Sending Error: \"not an address\" is not a valid e-mail address\r\n\r\n"
              "You can change your sending method under View|Options, Sending.",
              Answer::Ok);
    EXPECT_FALSE(send(3, {"not an address"}));
    EXPECT_EQ(sendLog().back(), "Error: \"not an address\" is not a valid e-mail address");
    // The same failure with errors hidden queues no box; it is only logged, and the sink gets
    // nothing from either send.
    EXPECT_FALSE(send(3, {"not an address"}, false)); // ShowErrors false: only logged
    EXPECT_EQ(sink.messageCount(), 0u);
}
