// The send run against a real SMTP server: the cut into e-mails (envelope recipients checked), the
// stagger pauses, one e-mail per recipient, cancel in both modes, the summary, merge fields, resuming.
#include "outgoing/interrupted_sending.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/send_run.h"
#include "send_fixture.h"
#include "support/mime_reader.h"

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using core::StaggerAnswer;
using Strings = std::vector<std::string>;

namespace {
// run keeps references to recipients and draft, so those two are declared before it and are built
// first. A Sending must also outlive its run. The empty selection {} means the whole list, which
// the mail log records as "All Database Contacts".
struct Sending {
    SendHome &h;
    outgoing::Recipients recipients;
    outgoing::MessageDraft draft;
    outgoing::SendRun run;
    explicit Sending(SendHome &home)
        : h(home), recipients(home.ctx, {}), run(home.ctx, home.mail, recipients, draft) {
        // This subject and body go with every sending unless a test changes them. The checks test
        // clears the subject to get the empty-message question.
        draft.subject = "Monthly news";
        draft.editorText = "Hello everyone,\nthe news.\n";
    }
};

// Returns the RCPT TO addresses the sink received, in order. Blind copies show up here even though
// they are absent from the message bytes.
Strings envelope(const ReceivedMail &m) {
    return m.rcptTo;
}

// The confirmation asked when Cancel is pressed during a run. The cancel cases answer it Yes.
const char *kCancel = "Are you sure you want to cancel processing?";
} // namespace

// Seven recipients at three per e-mail give ceil(7/3) = 3 e-mails of 3, 3 and 1 recipients. Each
// envelope starts with the default To address and carries the recipients as blind copies. Three
// e-mails mean two stagger pauses, each of StaggerDelay = 5.
TEST(SendRun, SevenRecipientsAtThreePerEmailWithStaggerPauses) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(7);
    h.settings.MessageRecipientCount = 3;
    h.settings.StaggerDelay = 5;
    h.settings.DefaultToAddress = "office@example.org";
    h.settings.SendLog = true;
    Sending r(h);
    // Because SendLog is on, the summary ends with the path of the send log.
    h.op.expect(
        BoxKind::Information, Buttons::Ok,
        "Your e-mails to 7 recipients have been sent via your ISP's SMTP server.\r\n\r\nA log file has been "
        "saved to " +
            h.settings.SettingsFolder("SendLog.txt", true) + ".",
        Answer::Ok);
    ASSERT_TRUE(r.run.btnSendClick());
    ASSERT_TRUE(sink.waitForMessages(3));
    auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(envelope(mails[0]),
              (Strings{"office@example.org", "r01@example.com", "r02@example.com", "r03@example.com"}));
    EXPECT_EQ(envelope(mails[1]),
              (Strings{"office@example.org", "r04@example.com", "r05@example.com", "r06@example.com"}));
    EXPECT_EQ(envelope(mails[2]), (Strings{"office@example.org", "r07@example.com"}));
    // Checks that the first recipient's address appears nowhere in the first message's bytes.
    EXPECT_EQ(mails[0].bytes.find("r01@example.com"), std::string::npos) << "BCC must not show";
    // No pause before the first e-mail; each later one waits StaggerDelay.
    EXPECT_EQ(h.op.staggerPauses, (std::vector<int>{5, 5}));
    EXPECT_EQ(h.sentMarks().size(), 7u);
    // The mail log holds the sending; a finished sending leaves no resume record.
    auto log = outgoing::readMailLog(*h.ctx.db, r.run.mailLogIndex());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->recipients, "All Database Contacts");
    EXPECT_EQ(log->recipientCount, 7);
    EXPECT_EQ(log->subject, "Monthly news");
    EXPECT_FALSE(outgoing::findInterruptedSending(h.dbFolder()));
    // A complete sending asks for the send table to be deleted. The cancel test expects the
    // opposite.
    EXPECT_TRUE(r.run.DeleteSendTable);
    EXPECT_EQ(h.home.lines("Config/SendLog.txt").front(), "Commencing Batch Send to 7 recipients");
    h.op.verifyDone();
}

// At one recipient per e-mail, the default To address is not added. Each envelope is the recipient
// followed by the CC, and the To header names the recipient. Four e-mails would make three pauses,
// but answering SkipAll at the first pause leaves only one recorded pause of 3.
TEST(SendRun, OnePerEmailDropsExtraToAndSkipAllDelaysEndsThePauses) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(4);
    h.settings.MessageRecipientCount = 1;
    h.settings.StaggerDelay = 3;
    h.settings.DefaultToAddress = "office@example.org";
    Sending r(h);
    std::string cc = "boss@example.org";
    // The CC address is added to the recipients before the run starts. Every envelope then ends
    // with it, as the loop below checks.
    ASSERT_TRUE(r.recipients.addExtra(outgoing::ExtraBox::CC, cc));
    h.op.staggerAnswers({StaggerAnswer::SkipAll});
    h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 4 recipients have been sent", Answer::Ok,
                true);
    ASSERT_TRUE(r.run.btnSendClick());
    ASSERT_TRUE(sink.waitForMessages(4));
    auto mails = sink.messages();
    for (int i = 0; i < 4; ++i) {
        const std::string to = "r0" + std::to_string(i + 1) + "@example.com";
        EXPECT_EQ(envelope(mails[i]), (Strings{to, "boss@example.org"}));
        EXPECT_NE(mails[i].bytes.find("To: " + to), std::string::npos);
    }
    EXPECT_EQ(h.op.staggerPauses, (std::vector<int>{3}));
    h.op.verifyDone();
}

// Case 1: at three per e-mail, Cancel on recipient 5 still sends r01–r03 and then the partly
// filled e-mail r04, r05, so 5 are marked and 2 are left. Case 2: at one per e-mail, Cancel on
// recipient 3 leaves r03 without mail, so only r01 and r02 are sent and marked, and 5 are left.
TEST(SendRun, CancelKeepsWhatWasHandedOverAndResumeSendsTheRest) {
    struct Case {
        int perEmail;
        int cancelAt; // recipient on screen when Cancel is pressed
        std::vector<Strings> firstRun;
        size_t marked;
    } cases[] = {
        // Several per e-mail: the e-mail with the recipients collected so far, k included, still goes.
        {3,
         5,
         {{"r01@example.com", "r02@example.com", "r03@example.com"}, {"r04@example.com", "r05@example.com"}},
         5},
        // One per e-mail: recipient k gets nothing and is not marked.
        {1, 3, {{"r01@example.com"}, {"r02@example.com"}}, 2},
    };
    for (const auto &c : cases) {
        SmtpSink sink;
        SendHome h;
        h.useSink(sink);
        h.entries(7);
        h.settings.MessageRecipientCount = c.perEmail;
        Sending r(h);
        // The send list is generated before the cancel point is set, and the cancel point counts
        // from the pumps already done. Any pumping during generation therefore doesn't move where
        // Cancel lands.
        ASSERT_TRUE(r.recipients.generate());
        h.op.cancelAtPump(h.op.pumps + c.cancelAt);
        h.op.expect(BoxKind::Confirmation, Buttons::YesNo, kCancel, Answer::Yes);
        // The summary says how many have the message and how many wait for a resume.
        h.op.expect(BoxKind::Warning, Buttons::Ok,
                    "Your e-mails to " + std::to_string(c.marked) +
                        " of 7 recipients have been sent via your ISP's SMTP server.\r\n\r\n" +
                        std::to_string(7 - c.marked) +
                        " recipients not sent to yet, sent to when the sending is resumed.",
                    Answer::Ok);
        ASSERT_TRUE(r.run.btnSendClick());
        EXPECT_TRUE(r.run.cancelled());
        EXPECT_FALSE(r.run.allDelivered());
        ASSERT_TRUE(sink.waitForMessages(c.firstRun.size()));
        auto mails = sink.messages();
        ASSERT_EQ(mails.size(), c.firstRun.size());
        for (size_t i = 0; i < mails.size(); ++i)
            EXPECT_EQ(envelope(mails[i]), c.firstRun[i]) << c.perEmail;
        EXPECT_EQ(h.sentMarks().size(), c.marked);
        // The send list and the record stay for a resume.
        EXPECT_FALSE(r.run.DeleteSendTable);
        auto rec = outgoing::findInterruptedSending(h.dbFolder());
        ASSERT_TRUE(rec);
        // The resume record points at this sending's mail-log entry and keeps its
        // recipients-per-e-mail count, 3 or 1.
        EXPECT_EQ(rec->mailLogIndex, r.run.mailLogIndex());
        EXPECT_EQ(rec->recipientsPerEmail, c.perEmail);

        // Resuming sends only to the recipients not yet marked.
        outgoing::SendRun resume(h.ctx, h.mail, r.recipients, r.draft);
        resume.resuming = true;
        ASSERT_TRUE(resume.CommenceSending(-1, 3));
        // All envelopes of both runs are collected with duplicates kept. Comparing the sorted
        // result with exactly seven addresses shows that every recipient got exactly one e-mail
        // across the two runs. No default To address is set in this test, so only recipients
        // appear.
        Strings all;
        for (const auto &m : sink.messages())
            all.insert(all.end(), m.rcptTo.begin(), m.rcptTo.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (Strings{"r01@example.com", "r02@example.com", "r03@example.com", "r04@example.com",
                                "r05@example.com", "r06@example.com", "r07@example.com"}));
        EXPECT_EQ(h.sentMarks().size(), 7u);
        EXPECT_FALSE(outgoing::findInterruptedSending(h.dbFolder()));
        h.op.verifyDone();
    }
}

// Of the four manual lines, two are valid addresses and are sent. The other two are written to
// Rejects.txt in their original order, and the summary reports them with that file's path.
TEST(SendRun, ManualListWithRejectsGivesTheRejectsFileAndSummary) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    Sending r(h);
    r.recipients.setMode(outgoing::RecipientMode::Manual);
    r.recipients.setManualLines({"a@example.com", "bad line", "b@example.com", "worse@"});
    const std::string rejects = h.settings.SettingsFolder("Rejects.txt", false);
    h.op.expect(
        BoxKind::Information, Buttons::Ok,
        "Your e-mails to 2 recipients have been sent via your ISP's SMTP server.\r\n\r\n2 of the specified "
        "addresses were rejected as invalid.  The list of invalid files has been saved to " +
            rejects + ".",
        Answer::Ok);
    ASSERT_TRUE(r.run.btnSendClick());
    EXPECT_EQ(h.home.lines("Config/Rejects.txt"), (Strings{"bad line", "worse@"}));
    auto log = outgoing::readMailLog(*h.ctx.db, r.run.mailLogIndex());
    ASSERT_TRUE(log);
    // A manual list is logged as "Manually Entered Contacts" with an empty recipient string.
    EXPECT_EQ(log->recipients, "Manually Entered Contacts");
    EXPECT_EQ(log->recipientString, "");
    h.op.verifyDone();
}

// Merge fields in the body force one e-mail per recipient, after the operator confirms the
// question about the send option. bob has no first name, so DefaultFirstName is merged in his
// place. The MessageRecipientCount setting keeps the 250 that this test never changed.
TEST(SendRun, MergeFieldsForceOneEmailPerRecipientWithItsValues) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entry("ann@example.com", "Ann Lee", "Ann");
    h.entry("bob@example.com", "", "");
    h.settings.DefaultFirstName = "Sir/Madam";
    Sending r(h);
    r.draft.editorText = "Dear %FIRST_NAME%, this is for %EMAIL%.";
    r.recipients.recount();
    h.op.expect(BoxKind::Confirmation, Buttons::YesNo,
                "You are currently using the option of sending messages", Answer::Yes, true);
    h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 2 recipients", Answer::Ok, true);
    ASSERT_TRUE(r.run.btnSendClick());
    ASSERT_TRUE(sink.waitForMessages(2));
    auto mails = sink.messages();
    EXPECT_EQ(envelope(mails[0]), Strings{"ann@example.com"});
    EXPECT_NE(mails[0].bytes.find("Dear Ann, this is for ann@example.com."), std::string::npos);
    EXPECT_NE(mails[1].bytes.find("Dear Sir/Madam, this is for bob@example.com."), std::string::npos);
    EXPECT_EQ(h.settings.MessageRecipientCount, 250) << "the setting itself is unchanged";
    h.op.verifyDone();
}

// First check: an empty subject brings up a question. Answering No stops the run before any
// mail-log record is written.
TEST(SendRun, ChecksStopTheSendingBeforeAnythingIsLogged) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(2);
    Sending r(h);
    r.draft.subject = "";
    h.op.expect(
        BoxKind::Confirmation, Buttons::YesNo,
        "You have not entered a subject or a message for this e-mail.  Are you sure you want to continue?",
        Answer::No);
    EXPECT_FALSE(r.run.btnSendClick());
    EXPECT_TRUE(outgoing::listMailLog(*h.ctx.db).empty());

    // A server that cannot be reached: reported, nothing claimed as sent.
    h.settings.SMTPPort = 1;
    r.draft.subject = "S";
    h.op.expect(BoxKind::Information, Buttons::Ok,
                "An error was encountered connecting to your SMTP Server: \r\n\r\n", Answer::Ok, true);
    EXPECT_FALSE(r.run.btnSendClick());
    EXPECT_TRUE(r.run.summary().empty());
    EXPECT_TRUE(h.sentMarks().empty());
    h.op.verifyDone();
}

// A test message goes only to the typed address. %FULL_NAME% in the subject becomes the test value
// "Test_Full_Name". No mail-log record is written and nothing in the send list is marked.
TEST(SendRun, TestMessageGoesToTheTypedAddressWithTestValues) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(3);
    Sending r(h);
    r.draft.subject = "For %FULL_NAME%";
    r.recipients.RecipientsPerEmail = 1;
    h.op.expect(BoxKind::Information, Buttons::Ok, "Sending of your test message has completed!", Answer::Ok);
    ASSERT_TRUE(r.run.SendTest("tester@example.net"));
    ASSERT_TRUE(sink.waitForMessages(1));
    auto m = sink.messages()[0];
    EXPECT_EQ(m.rcptTo, Strings{"tester@example.net"});
    EXPECT_NE(m.bytes.find("Subject: For Test_Full_Name"), std::string::npos);
    EXPECT_TRUE(outgoing::listMailLog(*h.ctx.db).empty());
    EXPECT_TRUE(h.sentMarks().empty());
    h.op.verifyDone();
}

TEST(SendRun, WithoutANetworkTheOperatorIsAskedBeforeSmtpSendings) {
    const std::string question = "You do not appear to be connected to the Internet.  Please connect to the "
                                 "Internet and then click OK to proceed.";
    // Both lookups give the same host name. The "offline" one resolves it only to the loopback
    // address, and the "online" one resolves it to a LAN address.
    const outgoing::HostLookup offline{[] { return std::optional<std::string>("desk"); },
                                       [](const std::string &) { return Strings{"127.0.0.1"}; }};
    const outgoing::HostLookup online{[] { return std::optional<std::string>("desk"); },
                                      [](const std::string &) { return Strings{"192.168.1.20"}; }};
    struct Case {
        const char *what;
        bool check;
        // A reference is safe here because it binds to the offline and online locals, which
        // outlive the loop.
        const outgoing::HostLookup &lookup;
        std::optional<Answer> answer; // the question's answer; none: not asked
        bool sent;
    } cases[] = {
        {"Cancel stops the sending", true, offline, Answer::Cancel, false},
        {"OK goes on without testing again", true, offline, Answer::Ok, true},
        {"Ignore goes on", true, offline, Answer::Ignore, true},
        {"a network is there", true, online, std::nullopt, true},
        {"the test is off", false, offline, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSink sink;
        SendHome h;
        h.useSink(sink);
        h.entries(2);
        h.settings.MessageRecipientCount = 1;
        h.settings.Check4InternetConnection = c.check;
        Sending r(h);
        r.run.hostLookup = c.lookup;
        if (c.answer)
            h.op.expect(BoxKind::Information, Buttons::OkCancelIgnore, question, *c.answer);
        if (c.sent)
            h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 2 recipients", Answer::Ok, true);
        EXPECT_EQ(r.run.btnSendClick(), c.sent);
        if (c.sent)
            EXPECT_TRUE(sink.waitForMessages(2));
        else
            EXPECT_EQ(sink.connections(), 0) << "nothing is sent after Cancel";
        h.op.verifyDone();
    }
}

// The sink refuses r02. Four recipients at two per e-mail make two e-mails, and the first of them
// (r01, r02) gets the error. The summary then counts 3 of the 4 as sent.
TEST(SendRun, ShowRecipientsOfTheErrorDialogSavesTheUnsentList) {
    SinkOptions o;
    o.refuse = {"r02@example.com"};
    SmtpSink sink(o);
    SendHome h;
    h.useSink(sink);
    h.entries(3);
    h.entry("r04@example.com");
    h.settings.MessageRecipientCount = 2;
    Sending r(h);
    h.op.viewerSaveTo = h.home.file("unsent.txt");
    const std::string error = "Sending of message with SMTP failed with the error: \r\n\r\n"
                              "The server refused the recipients: \r\nr02@example.com: 550 5.1.1 "
                              "<r02@example.com>: Recipient address rejected";
    // The same error text is expected twice. The first time it is answered with Show Recipients,
    // which opens the viewer. The second time it is closed with no button.
    h.op.expectSendError(error, {core::SendErrorButton::ShowRecipients});
    h.op.expectSendError(error, {});
    h.op.expect(BoxKind::Warning, Buttons::Ok, "Your e-mails to 3 of 4 recipients have been sent", Answer::Ok,
                true);
    ASSERT_TRUE(r.run.btnSendClick());
    // The viewer showed the running sending's list while its first e-mail was out.
    ASSERT_EQ(h.op.viewersShown.size(), 1u);
    const auto &rows = h.op.viewersShown[0];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].email, "r01@example.com");
    // The fourth recipient, which belongs to the second e-mail, is not yet sent when the viewer
    // opens.
    EXPECT_FALSE(rows[3].sent);
    // Names are copied into a send list only for merge fields: bare addresses here.
    EXPECT_EQ(h.home.lines("unsent.txt"),
              (Strings{"r01@example.com", "r02@example.com", "r03@example.com", "r04@example.com"}));
    h.op.verifyDone();
}

TEST(SendRun, SaveUnsentListWritesOnlyTheUnsentAndReportsAFailure) {
    ScriptedOperator op;
    TempDir dir;
    using core::RecipientState;
    const std::vector<core::RecipientRow> rows = {
        {"a@example.com", "Ann", true, RecipientState::Sent, ""},
        {"b@example.com", "", false, RecipientState::NotSent, ""},
        {"", "", false, RecipientState::NotSent, ""},
        {"c@example.com", "Cy", false, RecipientState::NotSent, ""}};
    ASSERT_TRUE(outgoing::SaveUnsentList(op, rows, dir.file("u.txt")));
    EXPECT_EQ(dir.read("u.txt"), "b@example.com\n\nCy <c@example.com>\n");
    op.expect(BoxKind::Warning, Buttons::Ok, "An error was encountered exporting your list: ", Answer::Ok,
              true);
    // A path inside a folder that does not exist makes the write fail. The function then shows the
    // export warning and returns false.
    EXPECT_FALSE(outgoing::SaveUnsentList(op, rows, dir.file("missing/u.txt")));
    op.verifyDone();
}

// In an HTML draft, %IMAGE1% refers to the first entry of imageSource. The picture is embedded in
// the multipart/related part next to the HTML, while the PDF stays a separate attachment at the
// top level.
TEST(SendRun, APictureOfTheMessageArrivesInlineNotAsAnAttachment) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(2);
    h.home.write("logo.png", std::string("\x89PNG\r\n\x1a\n-logo-", 14));
    h.home.write("terms.pdf", "%PDF-1.4 terms");
    Sending r(h);
    r.draft.isHtml = true;
    r.draft.editorText = "{\\rtf1\\ansi Our news %IMAGE1% and more.\\par}";
    r.draft.imageSource = {h.home.file("logo.png")};
    r.draft.attachments = {h.home.file("terms.pdf")};
    h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 2 recipients have been sent", Answer::Ok,
                true);
    ASSERT_TRUE(r.run.btnSendClick());
    ASSERT_TRUE(sink.waitForMessages(1));
    ParsedMail mail(sink.messages()[0].bytes);
    EXPECT_EQ(mail.layout(), "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,"
                             "image/png)),application/pdf)");
    auto leaves = mail.leaves();
    ASSERT_EQ(leaves.size(), 4u);
    // In depth-first order the leaves are plain text, HTML, PNG and PDF, so leaves[1] is the HTML
    // and leaves[2] is the picture.
    const std::string html = ParsedMail::text(leaves[1]);
    // This GMime call returns the part's Content-ID. The HTML must reference that ID in an img
    // src, and the part's content must match the file byte for byte.
    const char *cid = g_mime_object_get_content_id(leaves[2]);
    ASSERT_TRUE(cid);
    EXPECT_NE(html.find(std::string("<img src=\"cid:") + cid + "\""), std::string::npos) << html;
    EXPECT_EQ(ParsedMail::content(leaves[2]), h.home.read("logo.png"));
    // The mail log keeps the message as composed, the picture among its files for a later resend.
    auto log = outgoing::readMailLog(*h.ctx.db, r.run.mailLogIndex());
    ASSERT_TRUE(log);
    // The log lists the attachment first and the embedded picture after it.
    EXPECT_EQ(log->attachments, (Strings{h.home.file("terms.pdf"), h.home.file("logo.png")}));
    h.op.verifyDone();
}

// When asked to switch to one recipient per e-mail, the Yes answer changes both the stored setting
// and the recipients' own per-e-mail count to 1. The registration error that follows ends the run
// without a summary and without any connection to the sink. The return value of btnSendClick is
// not checked.
TEST(SendRun, TheRelayMethodAsksForOnePerEmailAndSendsNothing) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.entries(3);
    h.settings.EmailMethod = 4;
    h.settings.MessageRecipientCount = 3;
    Sending r(h);
    h.op.expect(BoxKind::Information, Buttons::YesNo,
                "Using the ORV SMTP Server requires the server to send out messages individually (i.e. one "
                "e-mail per recipient).  Do you want to permanently change your send option to single "
                "recipients?",
                Answer::Yes);
    h.op.expect(BoxKind::Information, Buttons::Ok, "Error registering SMTP Server!", Answer::Ok);
    r.run.btnSendClick();
    EXPECT_EQ(h.settings.MessageRecipientCount, 1);
    EXPECT_EQ(r.recipients.RecipientsPerEmail, 1);
    EXPECT_EQ(r.run.summary(), "") << "no summary with the relay method";
    EXPECT_TRUE(h.sentMarks().empty());
    EXPECT_EQ(sink.connections(), 0);
    h.op.verifyDone();
}
