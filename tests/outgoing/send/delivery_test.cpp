// Deliveries that fail: a server that refuses (550 at RCPT TO, 554 after the message), defers (450)
// and drops the connection by address. Each recipient ends sent, refused or deferred with the server's
// own reply; an e-mail that failed because of some recipients goes again to the others; the summary,
// the mail log, Refused.txt and the recipients viewer say who; deferred ones are tried again by a
// resume once their back-off has passed.
#include "outgoing/delivery.h"
#include "outgoing/interrupted_sending.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/resume_sending.h"
#include "outgoing/schedule.h"
#include "outgoing/send_run.h"
#include "send_fixture.h"

#include <map>

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using core::RecipientState;
using Strings = std::vector<std::string>;

namespace {
const std::string kRefused550 = "550 5.1.1 <r02@example.com>: Recipient address rejected";
const std::string kDeferred450 = "450 4.2.0 <r04@example.com>: Mailbox busy, try again later";
const std::string kRefused554 = "554 5.7.1 Message refused for one of its recipients";

SinkOptions hostileServer() {
    SinkOptions o;
    o.refuse = {"r02@example.com"};
    o.defer = {"r04@example.com"};
    o.refuseAtData = {"r06@example.com"};
    o.drop = {"r08@example.com"};
    return o;
}

Strings receivedBy(const SmtpSink &sink) {
    Strings all;
    for (const auto &m : sink.messages())
        all.insert(all.end(), m.rcptTo.begin(), m.rcptTo.end());
    std::sort(all.begin(), all.end());
    return all;
}
} // namespace

TEST(Delivery, RefusedDeferredAndDroppedRecipientsAreToldApartCountedAndRetried) {
    SmtpSink hostile(hostileServer());
    SendHome h;
    core::FixedClock clock(1'800'000'000);
    h.ctx.clock = &clock;
    h.useSink(hostile);
    h.entries(10);
    h.settings.MessageRecipientCount = 5;
    outgoing::Recipients recipients(h.ctx, {});
    outgoing::MessageDraft draft;
    draft.subject = "News";
    draft.editorText = "Hello,\nthe news.\n";
    outgoing::SendRun run(h.ctx, h.mail, recipients, draft);
    // The first failing e-mail shows the server's replies; "Do not show further errors" hides the rest.
    h.op.expectSendError("Sending of message with SMTP failed with the error: \r\n\r\nThe server refused the "
                         "recipients: \r\nr02@example.com: " +
                             kRefused550 + "\r\nr04@example.com: " + kDeferred450,
                         {core::SendErrorButton::Ok, true});
    const std::string refusedFile = h.settings.SettingsFolder("Refused.txt", false);
    h.op.expect(BoxKind::Warning, Buttons::Ok,
                "Your e-mails to 6 of 10 recipients have been sent via your ISP's SMTP server.\r\n\r\n"
                "2 recipients refused by the server (not sent):\r\nr02@example.com: " +
                    kRefused550 + "\r\nr06@example.com: " + kRefused554 +
                    "\r\nThe refused recipients have been saved to " + refusedFile +
                    ".\r\n\r\n2 recipients deferred by the server, tried again when the sending is resumed "
                    "(not before " +
                    outgoing::timeText(clock.now() + 300) + "):\r\nr04@example.com: " + kDeferred450 +
                    "\r\nr08@example.com: Error connecting to the Internet",
                Answer::Ok);
    ASSERT_TRUE(run.btnSendClick());
    h.op.verifyDone();

    // r02 and r04 were refused at RCPT TO while the others of their e-mail received it; the second
    // e-mail dropped the connection at r08, went again without r08, was refused as a whole (r06), and
    // went once to each of the others so that only r06 is refused.
    EXPECT_EQ(receivedBy(hostile), (Strings{"r01@example.com", "r03@example.com", "r05@example.com",
                                            "r07@example.com", "r09@example.com", "r10@example.com"}));
    const outgoing::DeliveryCounts c = run.counts();
    EXPECT_EQ(c.total, 10);
    EXPECT_EQ(c.sent, 6);
    EXPECT_EQ(c.refused, 2);
    EXPECT_EQ(c.deferred, 2);
    EXPECT_FALSE(run.allDelivered());

    // The recipients viewer: each recipient's state with the server's reply.
    std::map<std::string, std::pair<RecipientState, std::string>> state;
    for (const auto &r : outgoing::sendListRows(h.db.handle()))
        state[r.email] = {r.state, r.reply};
    EXPECT_EQ(state["r01@example.com"], std::pair(RecipientState::Sent, std::string()));
    EXPECT_EQ(state["r02@example.com"], std::pair(RecipientState::Refused, kRefused550));
    EXPECT_EQ(state["r04@example.com"], std::pair(RecipientState::Deferred, kDeferred450));
    EXPECT_EQ(state["r06@example.com"], std::pair(RecipientState::Refused, kRefused554));
    EXPECT_EQ(state["r08@example.com"],
              std::pair(RecipientState::Deferred, std::string("Error connecting to the Internet")));
    // Refused.txt, the mail log and the send log name them with the replies.
    EXPECT_EQ(h.home.lines("Config/Refused.txt"),
              (Strings{"r02@example.com\t" + kRefused550, "r06@example.com\t" + kRefused554}));
    auto log = outgoing::readMailLog(*h.ctx.db, run.mailLogIndex());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->comments, "Sent 6 of 10, refused 2, deferred 2\nRefused: r02@example.com: " + kRefused550 +
                                 "\nRefused: r06@example.com: " + kRefused554 +
                                 "\nDeferred: r04@example.com: " + kDeferred450 +
                                 "\nDeferred: r08@example.com: Error connecting to the Internet");

    // Deferred recipients keep the sending open for a resume.
    EXPECT_FALSE(run.DeleteSendTable);
    auto record = outgoing::findInterruptedSending(h.dbFolder());
    ASSERT_TRUE(record);
    listdb::FreeSendMailTable(h.db, false);

    // The server takes everyone now. Before the back-off has passed a resume sends nothing...
    SmtpSink friendly;
    h.useSink(friendly);
    h.op.expect(BoxKind::Warning, Buttons::Ok, "Your e-mails to 6 of 10 recipients have been sent",
                Answer::Ok, true);
    outgoing::ResumeResult result;
    ASSERT_TRUE(outgoing::ResumeSending(h.ctx, h.mail, *record, &result));
    EXPECT_EQ(friendly.messageCount(), 0u);
    EXPECT_EQ(result.counts.deferred, 2);
    ASSERT_TRUE(outgoing::findInterruptedSending(h.dbFolder()));

    // ... afterwards it delivers to the deferred ones, never to a refused one, and closes the sending.
    clock.set(clock.now() + outgoing::retryDelay(1));
    h.op.expect(BoxKind::Warning, Buttons::Ok, "Your e-mails to 8 of 10 recipients have been sent",
                Answer::Ok, true);
    ASSERT_TRUE(outgoing::ResumeSending(h.ctx, h.mail, *record, &result));
    EXPECT_EQ(receivedBy(friendly), (Strings{"r04@example.com", "r08@example.com"}));
    EXPECT_EQ(result.counts.sent, 8);
    EXPECT_EQ(result.counts.refused, 2);
    EXPECT_EQ(result.counts.deferred, 0);
    EXPECT_FALSE(outgoing::findInterruptedSending(h.dbFolder()));
    h.op.verifyDone();
}

TEST(Delivery, ABackOffThatDoublesAndGivesUp) {
    EXPECT_EQ(outgoing::retryDelay(1), 300);
    EXPECT_EQ(outgoing::retryDelay(2), 600);
    EXPECT_EQ(outgoing::retryDelay(4), 2400);
    EXPECT_EQ(outgoing::retryDelay(7), 4 * 3600);

    // A recipient deferred at every try is given up (refused) at the last one.
    SendHome h;
    core::FixedClock clock(1'800'000'000);
    listdb::exec(h.db.handle(), "INSERT INTO sendlist (Item, Sent) VALUES ('r01@example.com', 0)");
    {
        outgoing::DeliveryMarks marks(h.db.handle(), clock);
        for (int tries = 0; tries < outgoing::kMaxTries; ++tries) {
            marks.deferred(1, "r01@example.com", "451 later", tries);
            marks.endEmail();
        }
    }
    auto refused = outgoing::deliveryNotes(h.db.handle(), true);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reply, "451 later (given up after 8 tries)");
    EXPECT_EQ(outgoing::deliveryCounts(h.db.handle()).refused, 1);
}
