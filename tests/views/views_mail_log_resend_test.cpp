// Resending a logged message from the logs viewer's Send Log page through the send core, against a
// real SMTP server: the record's list-view mode counted as the list holds it now, a missing
// attachment asked about (Yes leaves it out, No sends nothing), the review, and the records that
// cannot be resent.
#include "outgoing/attachment_list_text.h"
#include "outgoing/send/send_fixture.h"
#include "views/mail_log.h"

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using Strings = std::vector<std::string>;

namespace {
// Each test works against a local SMTP sink and a home folder with its own database, which holds
// two news entries and one sales entry.
struct Resend : ::testing::Test {
    SmtpSink sink;
    SendHome h;
    void SetUp() override {
        h.useSink(sink);
        listdb::FreeSendMailTable(h.db, true); // the resend opens its own, as a sending does
        for (auto [item, group] : std::vector<std::pair<const char *, const char *>>{
                 {"a@example.com", "news"}, {"b@example.com", "news"}, {"c@example.com", "sales"}}) {
            listdb::Statement st(h.db.handle(), "INSERT INTO mailist (Item, Category) VALUES (?, ?)");
            st.bindAll(item, group).run();
        }
        // here.txt is the one attachment that exists; gone.pdf is never written.
        h.home.write("here.txt", "an attachment\n");
    }
    // A record as a sending to a selection writes it.
    std::int64_t record(const std::string &recipientString, const std::string &subject,
                        const std::string &body, const Strings &attachments) {
        // RecipientString holds the list-view mode, which is what the resend re-evaluates.
        // RecipientCount is written as 1 whatever the mode matches.
        listdb::Statement st(
            h.db.handle(),
            "INSERT INTO maillog (\"Date\", Recipients, RecipientString, RecipientCount, Subject, "
            "Body, IsHTML, CustomHTML, Attachments) VALUES ('2026-01-05', "
            "'Contacts from Selected Groups', ?, 1, ?, ?, 0, 0, ?)");
        st.bindAll(recipientString, subject, body, outgoing::attachmentListText(attachments)).run();
        // The new row id is the id that resendMessage takes.
        return sqlite3_last_insert_rowid(h.db.handle());
    }
    std::int64_t records() {
        listdb::Statement st(h.db.handle(), "SELECT count(*) FROM maillog");
        st.step();
        return st.getInt64(0);
    }
    // This must match the warning text word for word, because the scripted operator compares it
    // exactly.
    std::string missingQuestion(const std::string &file) {
        return "The attached file, " + file + ", cannot be located.  Do you still want to send this message?";
    }
};
} // namespace

TEST_F(Resend, SelectionAsTheListHoldsItNowWithoutTheMissingAttachment) {
    const std::string gone = h.home.file("gone.pdf");
    // The mode "2Category = 'news'" selects the news group, which matches a and b when recorded.
    const std::int64_t id = record("2Category = 'news'", "Club news", "Hello members,\nthe news.\n",
                                   {h.home.file("here.txt"), gone});
    // An entry that joined the group after the first sending receives the resent message.
    listdb::Statement late(h.db.handle(),
                           "INSERT INTO mailist (Item, Category) VALUES ('d@example.com', 'news')");
    late.run();
    // Yes sends the message with the missing file left out of the attachments.
    h.op.expect(BoxKind::Warning, Buttons::YesNo, missingQuestion(gone), Answer::Yes);
    h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 3 recipients have been sent", Answer::Ok,
                true);
    std::string counted;
    // The review callback sees the draft and the recipients before sending; returning true lets
    // the send go on.
    auto out =
        views::resendMessage(h.ctx, h.mail, id, [&](outgoing::MessageDraft &d, outgoing::Recipients &r) {
            counted = r.countView().lblcount;
            EXPECT_EQ(d.subject, "Club news");
            EXPECT_EQ(d.attachments, Strings{h.home.file("here.txt")});
            return true;
        });
    h.op.verifyDone();
    ASSERT_EQ(out.status, outgoing::ResendOutcome::Sent);
    EXPECT_EQ(out.sentCount, 3);
    EXPECT_NE(counted.find('3'), std::string::npos) << counted;
    ASSERT_TRUE(sink.waitForMessages(1));
    auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1u);
    // One message goes to all three news entries, including the late d; c in sales is left out.
    EXPECT_EQ(mails[0].rcptTo, (Strings{"a@example.com", "b@example.com", "d@example.com"}));
    EXPECT_NE(mails[0].bytes.find("Subject: Club news"), std::string::npos);
    EXPECT_NE(mails[0].bytes.find("here.txt"), std::string::npos);
    EXPECT_EQ(mails[0].bytes.find("gone.pdf"), std::string::npos);
    // A new sending with its own record; the send list is gone again.
    EXPECT_EQ(records(), 2);
    auto again = outgoing::readMailLog(*h.ctx.db, out.mailLogIndex);
    ASSERT_TRUE(again);
    // The new record keeps the same mode, counts the three actual recipients, and lists only the
    // attachment that was sent.
    EXPECT_EQ(again->recipientString, "2Category = 'news'");
    EXPECT_EQ(again->recipientCount, 3);
    EXPECT_EQ(again->attachments, Strings{h.home.file("here.txt")});
    EXPECT_TRUE(h.db.sendListFile().empty());
}

TEST_F(Resend, RecordsThatAreNotSent) {
    const std::string gone = h.home.file("gone.pdf");
    struct Case {
        const char *what;
        std::int64_t id;
        std::function<void()> script;
        outgoing::ResendOutcome::Status status;
        int beeps;
    } cases[] = {
        {"no current record", 0, [] {}, outgoing::ResendOutcome::NothingToSend, 1},
        {"no such record", 99, [] {}, outgoing::ResendOutcome::NothingToSend, 1},
        {"neither subject nor body", record("0", "", "", {}), [] {}, outgoing::ResendOutcome::NothingToSend,
         1},
        {"No to the missing attachment", record("0", "News", "Body", {gone, h.home.file("here.txt")}),
         [&] { h.op.expect(BoxKind::Warning, Buttons::YesNo, missingQuestion(gone), Answer::No); },
         outgoing::ResendOutcome::Ended, 0},
        {"typed recipients are not kept", record("", "News", "Body", {}), [] {},
         outgoing::ResendOutcome::ManualRecipients, 0},
    };
    // The case records are inserted while the array is built, before this count, so equality
    // afterwards shows that no case wrote a new record.
    const std::int64_t before = records();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Beeps are reset per case, so each case's count is its own. Only the cases that find
        // nothing to send beep.
        h.op.beeps = 0;
        c.script();
        // No review callback is passed, so these cases stop before any review.
        EXPECT_EQ(views::resendMessage(h.ctx, h.mail, c.id).status, c.status);
        h.op.verifyDone();
        EXPECT_EQ(h.op.beeps, c.beeps);
    }
    EXPECT_EQ(records(), before);
    EXPECT_EQ(sink.messageCount(), 0u);
    EXPECT_TRUE(h.db.sendListFile().empty());
}

TEST_F(Resend, TheReviewMaySupplyTypedRecipientsOrDecline) {
    // An empty RecipientString marks a record whose recipients were typed by hand. Without a
    // review it ends as ManualRecipients, as in the test above.
    const std::int64_t typed = record("", "News", "Body", {});
    // A review that returns false ends the resend without sending.
    auto declined = views::resendMessage(h.ctx, h.mail, typed, [](auto &, auto &) { return false; });
    EXPECT_EQ(declined.status, outgoing::ResendOutcome::Ended);

    h.op.expect(BoxKind::Information, Buttons::Ok, "Your e-mails to 1 recipients have been sent", Answer::Ok,
                true);
    auto sent = views::resendMessage(h.ctx, h.mail, typed, [](auto &, outgoing::Recipients &r) {
        // The typed line carries a display name, and only the address inside the angle brackets
        // becomes the RCPT TO.
        r.setManualLines({"Zoe <zoe@example.net>"});
        return true;
    });
    h.op.verifyDone();
    ASSERT_EQ(sent.status, outgoing::ResendOutcome::Sent);
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].rcptTo, Strings{"zoe@example.net"});
}
