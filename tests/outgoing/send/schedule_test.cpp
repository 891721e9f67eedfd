// Scheduled sending: batches at their times with the bookkeeping of each, the marker dates of items
// started by hand, hold and resume, "send to all now" sending only the remaining recipients, deleting
// an item with its send list; against a real SMTP sink.
#include "core/clock.h"
#include "outgoing/schedule.h"
#include "outgoing/send_run.h"
#include "send_fixture.h"
#include "support/list_engines.h"

#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <unistd.h>

using namespace orv;
using namespace orv::test;
using outgoing::ScheduleChoice;

namespace {
// Wraps a send home with a fixed clock that the services read, so due times are reached only by
// moving it forward. The entries are added in one transaction.
struct Scheduled {
    SendHome &h;
    core::FixedClock clock{1800000000};
    outgoing::Schedules schedules;
    explicit Scheduled(SendHome &home, int entries) : h(home), schedules(home.ctx, home.mail) {
        h.ctx.clock = &clock;
        listdb::Transaction t(h.db.handle());
        h.entries(entries);
        t.commit();
    }
    // CheckSchedSend turns the current recipients and a fixed draft into a schedule item and
    // returns its id, which the tests require to be positive.
    std::int64_t create(const ScheduleChoice &choice) {
        outgoing::Recipients r(h.ctx, {});
        outgoing::MessageDraft d;
        d.subject = "Scheduled news";
        d.editorText = "The news of the month.\n";
        std::int64_t id = schedules.CheckSchedSend(r, d, choice);
        listdb::FreeSendMailTable(h.db, false); // the item keeps its send list
        return id;
    }
    // The clock counts seconds, so minutes are multiplied by 60.
    void later(int minutes) { clock.set(clock.now() + minutes * 60); }
};

// Counts each address once across all messages. Comparing this with the summed recipient lists
// shows whether anyone got two messages.
std::size_t distinctRecipients(const SmtpSink &sink) {
    std::set<std::string> all;
    for (const auto &m : sink.messages())
        all.insert(m.rcptTo.begin(), m.rcptTo.end());
    return all.size();
}
} // namespace

// 2500 entries in batches of 1000 every two hours: runs send 1000, 1000 and then the last 500, and
// the item completes on the third run.
TEST(Schedule, BatchesAtTheirTimesThenCompleted) {
    SinkOptions o;
    // The sink keeps no message bytes, since only recipients are checked here.
    o.recordBytes = false;
    SmtpSink sink(o);
    SendHome h;
    h.useSink(sink);
    Scheduled s(h, 2500);
    ScheduleChoice c;
    c.name = "Mail-Out";
    c.batchCount = 1000;
    c.every = 2;
    c.unit = ScheduleChoice::Unit::Hours;
    const std::int64_t id = s.create(c);
    ASSERT_GT(id, 0);
    auto item = s.schedules.item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->recipientTotal, 2500);
    // Two hours are stored as 120 minutes.
    EXPECT_EQ(item->frequency, 120);
    EXPECT_EQ(item->status, outgoing::NotStarted);
    EXPECT_EQ(outgoing::listMailLog(*h.ctx.db).size(), 1u) << "the mail log is written when scheduling";

    // A new item is due at once, so the delay is the short 250. runDue sends the first batch and
    // returns the milliseconds to the next, 2 × 3600 × 1000.
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 250);
    EXPECT_EQ(s.schedules.runDue(), 2 * 3600 * 1000);
    item = s.schedules.item(id);
    EXPECT_EQ(item->recipientSent, 1000);
    EXPECT_EQ(item->status, outgoing::Processing);
    EXPECT_EQ(item->nextSend, outgoing::timeText(s.clock.now() + 7200));
    EXPECT_EQ(distinctRecipients(sink), 1000u);

    // An hour later nothing is due: the next delay is what remains.
    s.later(60);
    // An hour on, nothing is sent, and runDue returns the remaining hour in milliseconds.
    EXPECT_EQ(s.schedules.runDue(), 3600 * 1000);
    s.later(60);
    s.schedules.runDue();
    EXPECT_EQ(s.schedules.item(id)->recipientSent, 2000);
    s.later(120);
    // Zero means nothing is left to run.
    EXPECT_EQ(s.schedules.runDue(), 0);
    item = s.schedules.item(id);
    EXPECT_EQ(item->status, outgoing::Completed);
    EXPECT_EQ(item->recipientSent, 2500);
    // A completed item's next-send text holds the completed marker instead of a time.
    EXPECT_EQ(outgoing::markerOf(item->nextSend), outgoing::MarkerCompleted);
    EXPECT_EQ(distinctRecipients(sink), 2500u);
    std::size_t rcpts = 0;
    for (const auto &m : sink.messages())
        rcpts += m.rcptTo.size();
    EXPECT_EQ(rcpts, 2500u) << "no recipient twice";
    h.op.verifyDone();
}

// Ten per e-mail in batches of ten over 30 entries. With byHandBetween set, each later batch also
// waits for the user, so the timer never starts this item.
TEST(Schedule, ByHandItemsHoldResumeSendAllAndDelete) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    h.settings.MessageRecipientCount = 10;
    Scheduled s(h, 30);
    ScheduleChoice c;
    c.name = "By hand";
    c.start = ScheduleChoice::Start::ByHand;
    c.batchCount = 10;
    c.byHandBetween = true;
    const std::int64_t id = s.create(c);
    ASSERT_GT(id, 0);
    EXPECT_EQ(outgoing::markerOf(s.schedules.item(id)->nextSend), outgoing::MarkerStartByHand);
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 0) << "never started by the timer";
    EXPECT_EQ(s.schedules.ShowScheduleSettings(*s.schedules.item(id)).start, ScheduleChoice::Start::ByHand);

    // sendNow only makes the item due; the batch itself goes out with the following runDue.
    ASSERT_TRUE(s.schedules.sendNow(id, false));
    s.schedules.runDue();
    auto item = s.schedules.item(id);
    EXPECT_EQ(item->recipientSent, 10);
    EXPECT_EQ(outgoing::markerOf(item->nextSend), outgoing::MarkerNextByHand);
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 0);

    // Held: not due even when sent now... until resumed.
    ASSERT_TRUE(s.schedules.sendNow(id, false));
    // Held after being made due, the item is not offered to the timer. Resuming sets it Processing
    // and due again, hence 250.
    ASSERT_TRUE(s.schedules.hold(id));
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 0);
    ASSERT_TRUE(s.schedules.resume(id));
    EXPECT_EQ(s.schedules.item(id)->status, outgoing::Processing);
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 250);

    // "Send to All Now": the remaining 20, nobody twice.
    ASSERT_TRUE(s.schedules.sendNow(id, true));
    // With true, the whole remainder goes in one run: 20 more, 30 in all, and the summed and
    // distinct counts agree.
    s.schedules.runDue();
    EXPECT_EQ(s.schedules.item(id)->status, outgoing::Completed);
    std::size_t rcpts = 0;
    for (const auto &m : sink.messages())
        rcpts += m.rcptTo.size();
    EXPECT_EQ(rcpts, 30u);
    EXPECT_EQ(distinctRecipients(sink), 30u);
    EXPECT_EQ(s.schedules.recipients(id).size(), 30u);

    // A completed item keeps its settings.
    h.op.expect(core::BoxKind::Information, core::Buttons::Ok,
                "This schedule item has already been completed.", core::Answer::Ok);
    item = s.schedules.item(id);
    // Saving settings for a completed item is refused after an information box.
    EXPECT_FALSE(s.schedules.SaveScheduleSettings(*item, c));

    // The item's send list lives in its own file in the database folder, and remove deletes it
    // along with the item.
    const std::string file = h.dbFolder() + item->sendTableFile;
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(s.schedules.remove(id));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(s.schedules.item(id));
    h.op.verifyDone();
}

// In these cases, minutes that divide by 1440 give days, those that divide by 60 give hours, and
// others stay minutes. For example, 4320 is 3 days and 90 stays minutes. Zero gives empty text.
TEST(Schedule, FrequencyAndStatusTexts) {
    struct Case {
        int minutes;
        const char *text;
    } cases[] = {{0, ""},
                 {90, "Every 90 minutes"},
                 {120, "Every 2 hours"},
                 {4320, "Every 3 days"},
                 {60, "Every 1 hours"}};
    for (const auto &c : cases)
        EXPECT_EQ(outgoing::frequencyText(c.minutes), c.text);
    EXPECT_EQ(outgoing::statusName(9), "Error Encountered");
    EXPECT_EQ(outgoing::statusName(3), "Unknown");
    EXPECT_EQ(outgoing::sendingMethodName(3), "SMTP");
    EXPECT_EQ(outgoing::sendingMethodName(4), "SMTP Server");
    EXPECT_EQ(outgoing::sendingMethodName(7), "Unknown");
    // markerText and markerOf convert between marker numbers and their time texts; an ordinary
    // time yields marker 0.
    EXPECT_EQ(outgoing::markerText(17), "1900-01-16 00:00:00");
    EXPECT_EQ(outgoing::markerOf("1900-01-18 00:00:00"), 19);
    EXPECT_EQ(outgoing::markerOf("2026-01-18 10:00:00"), 0);
}

using ScheduleOnEngine = ::testing::TestWithParam<Engine>;
// Runs the cancel test once per engine in kEngines, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ScheduleOnEngine, kEngines, engineName);

// One per e-mail and batches of 4 from 6 entries. Cancelling at the third pump means two messages
// were handed over, and the item is Cancelled.
TEST_P(ScheduleOnEngine, CancelledBatchWaitsForSendNow) {
    SmtpSink sink;
    SendHome h;
    useEngine(h.db, GetParam());
    h.useSink(sink);
    h.settings.MessageRecipientCount = 1;
    Scheduled s(h, 6);
    ScheduleChoice c;
    c.name = "Cancel me";
    c.batchCount = 4;
    c.every = 30;
    c.unit = ScheduleChoice::Unit::Minutes;
    const std::int64_t id = s.create(c);
    ASSERT_GT(id, 0);
    // Cancel pressed while the third recipient is on screen: two were handed over.
    h.op.cancelAtPump(h.op.pumps + 3);
    h.op.expect(core::BoxKind::Confirmation, core::Buttons::YesNo,
                "Are you sure you want to cancel processing?", core::Answer::Yes);
    s.schedules.runDue();
    auto item = s.schedules.item(id);
    EXPECT_EQ(item->status, outgoing::Cancelled);
    EXPECT_EQ(outgoing::statusName(item->status), "Cancelled");
    EXPECT_EQ(item->recipientSent, 2);
    EXPECT_EQ(sink.messageCount(), 2u);
    // An hour on, well past the 30-minute interval, the timer still leaves it. Only sendNowAndRun
    // with true sends the remaining 4.
    s.later(60);
    EXPECT_EQ(s.schedules.NextScheduleDelay(), 0) << "a cancelled item is not started again by the timer";
    ASSERT_TRUE(s.schedules.sendNowAndRun(id, true));
    EXPECT_EQ(s.schedules.item(id)->status, outgoing::Completed);
    EXPECT_EQ(distinctRecipients(sink), 6u);
    EXPECT_EQ(sink.messageCount(), 6u) << "nobody twice";
    h.op.verifyDone();
}

// Schedule.lock in the database folder lets only one runner send batches at a time.
TEST(Schedule, OneRunnerAtATime) {
    SmtpSink sink;
    SendHome h;
    h.useSink(sink);
    Scheduled s(h, 3);
    ScheduleChoice c;
    c.name = "Locked";
    c.allAtOnce = true;
    const std::int64_t id = s.create(c);
    ASSERT_GT(id, 0);
    {
        // Another program (a cron run, the desktop's timer) is sending batches.
        int fd = ::open((h.dbFolder() + "Schedule.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // flock locks belong to the open file, so this separate open conflicts with the runner's
        // lock even within one process.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        std::vector<std::int64_t> ran;
        bool busy = false;
        // While locked, runDue runs nothing, reports busy and asks to be called again after 250.
        // sendNowAndRun fails the same way.
        EXPECT_EQ(s.schedules.runDue(&ran, &busy), 250);
        EXPECT_TRUE(busy);
        EXPECT_TRUE(ran.empty());
        bool sendBusy = false;
        EXPECT_FALSE(s.schedules.sendNowAndRun(id, false, &sendBusy));
        EXPECT_TRUE(sendBusy);
        ::close(fd);
    }
    EXPECT_EQ(sink.messageCount(), 0u);
    // An all-at-once item is due at once, so it stays Processing until a run gets the lock.
    EXPECT_EQ(s.schedules.item(id)->status, outgoing::Processing) << "still due for the next run";
    std::vector<std::int64_t> ran;
    bool busy = true;
    // With the lock released, the next run sends all three and returns 0, as nothing is left.
    EXPECT_EQ(s.schedules.runDue(&ran, &busy), 0);
    EXPECT_FALSE(busy);
    EXPECT_EQ(ran, std::vector<std::int64_t>{id});
    EXPECT_EQ(distinctRecipients(sink), 3u);
}

// A deferred recipient keeps the item going: its next batch comes with the recipient's next try
// (5 minutes on), not before, and sends to it alone; a refused one is never tried again.
TEST(Schedule, DeferredRecipientsComeBackWithTheNextBatchAfterTheirBackOff) {
    // The first sink defers one address and refuses another. With five per e-mail all four go in
    // one message, so two are accepted.
    SinkOptions o;
    o.defer = {"r02@example.com"};
    o.refuse = {"r03@example.com"};
    auto hostile = std::make_unique<SmtpSink>(o);
    SendHome h;
    h.useSink(*hostile);
    h.settings.MessageRecipientCount = 5;
    Scheduled s(h, 4);
    ScheduleChoice c;
    c.name = "Mail-Out";
    c.allAtOnce = true;
    const std::int64_t id = s.create(c);
    ASSERT_GT(id, 0);
    h.op.expectSendError("Sending of message with SMTP failed with the error: ", {}, true);
    s.schedules.runDue();
    auto item = s.schedules.item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, outgoing::Processing);
    EXPECT_EQ(item->recipientSent, 2);
    // The deferred address keeps the item Processing, with its next send 300 seconds on.
    EXPECT_EQ(item->nextSend, outgoing::timeText(s.clock.now() + 300));

    // The deferring sink is destroyed before the friendly one takes over, so only one sink is in
    // use at a time.
    hostile.reset();
    SmtpSink friendly;
    h.useSink(friendly);
    s.later(4);
    // Four minutes on, the back-off has a minute left, so the delay is above 250 and nothing is
    // sent.
    EXPECT_GT(s.schedules.runDue(), 250) << "not due before the back-off has passed";
    EXPECT_EQ(friendly.messageCount(), 0u);
    s.later(1);
    s.schedules.runDue();
    ASSERT_TRUE(friendly.waitForMessages(1));
    EXPECT_EQ(friendly.messages()[0].rcptTo, std::vector<std::string>{"r02@example.com"});
    item = s.schedules.item(id);
    EXPECT_EQ(item->status, outgoing::Completed);
    // Only the deferred address is retried, and the refused one is not counted, giving 3 of 4.
    EXPECT_EQ(item->recipientSent, 3) << "the refused recipient is not counted as sent to";
    h.op.verifyDone();
}
