// Sending from a list on either engine: the mail log's records, schedule items with their due batches,
// hold, resume and deletion, the send list generated from groups and filters, and a sending to the SMTP
// sink. The send list is this home's own file in both cases.
#include "core/clock.h"
#include "outgoing/mail_log.h"
#include "outgoing/schedule.h"
#include "outgoing/send_run.h"
#include "send_fixture.h"
#include "support/list_engines.h"

#include <set>

using namespace orv;
using namespace orv::test;
using outgoing::ScheduleChoice;
using Strings = std::vector<std::string>;

namespace {

// Each test runs once per engine. For PostgreSQL, SetUp creates a fresh list database and swaps in
// its store; otherwise the fixture's own database is used. TearDown checks that every expected
// operator box was used.
struct SendingOnEngine : ::testing::TestWithParam<Engine> {
    SendHome h;
    // Stays empty when the engine is not PostgreSQL.
    std::string pgUri; // the PostgreSQL list's database

    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            pgUri = newPostgresList();
            h.db.useStore(std::make_unique<listdb::PgListStore>(pgUri, Postgres::password()));
        }
    }
    void TearDown() override { h.op.verifyDone(); }

    // All inserts go into the "news" group inside one batch, and the batch is committed once at
    // the end. No names are given.
    void entries(int n) {
        auto tx = h.db.store().beginBatch();
        for (int i = 1; i <= n; ++i)
            h.entry((i < 10 ? "r0" : "r") + std::to_string(i) + "@example.com", "", "", "news");
        tx->commit();
    }
    // "address|name|first" per row of the send list, by address.
    Strings sendList() {
        Strings rows;
        listdb::Statement st(h.db.handle(), "SELECT Item, Name, Salutation FROM sendlist ORDER BY Item");
        while (st.step())
            rows.push_back(st.getText(0) + "|" + st.getText(1) + "|" + st.getText(2));
        return rows;
    }
    // A store of another program on the same list.
    std::unique_ptr<listdb::ListStore> otherProgram(listdb::Database &other) {
        if (GetParam() == Engine::PostgreSQL)
            return std::make_unique<listdb::PgListStore>(pgUri, Postgres::password());
        other.setFolder(h.dbFolder());
        return nullptr; // the folder's own store
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, SendingOnEngine, kEngines, engineName);

// The set counts each address once over all messages. The result is the number of different
// recipients reached, whatever the number of e-mails.
std::size_t distinctRecipients(const SmtpSink &sink) {
    std::set<std::string> all;
    for (const auto &m : sink.messages())
        all.insert(m.rcptTo.begin(), m.rcptTo.end());
    return all.size();
}

// Joins every field into one string, with the attachments at the end in their order. One equality
// check then shows a whole record and points to the field that differs.
std::string describe(const outgoing::MailLogRecord &r) {
    std::string out = std::to_string(r.index) + "|" + r.date + "|" + r.recipients + "|" + r.recipientString +
                      "|" + std::to_string(r.recipientCount) + "|" + r.subject + "|" + r.body + "|" +
                      (r.isHtml ? "html" : "text") + (r.customHtml ? "+custom" : "") + "|" + r.comments;
    for (const auto &a : r.attachments)
        out += "|" + a;
    return out;
}

} // namespace

// Indexes grow with each record added, and comments can be set after the write. Reading an unknown
// index gives nothing. The plain list follows the index (a, b), while ByDate puts b (2026-11-30)
// before a (2026-12-02). A second delete of the same record returns false, and clearing empties
// the log.
TEST_P(SendingOnEngine, MailLogWriteReadNoteAndDelete) {
    outgoing::MailLogRecord a, b;
    a.date = "2026-12-02";
    a.recipients = "All Database Contacts";
    a.recipientString = "0";
    a.recipientCount = 3;
    a.subject = "December";
    a.body = "{\\rtf1 Hi}";
    a.isHtml = true;
    a.attachments = {"/home/op/a.pdf", "/home/op/b b.png"};
    b.date = "2026-11-30";
    b.recipients = "Contacts from Selected Groups";
    b.recipientString = "2Category = 'news'";
    b.recipientCount = 1;
    b.subject = "November";
    b.body = "Plain 'quoted' text";
    const std::int64_t ia = outgoing::addMailLog(h.db, a), ib = outgoing::addMailLog(h.db, b);
    ASSERT_GT(ia, 0);
    ASSERT_GT(ib, ia);
    outgoing::setMailLogComments(h.db, ia, "Sent to 3");
    a.index = ia;
    a.comments = "Sent to 3";
    b.index = ib;
    auto read = outgoing::readMailLog(h.db, ia);
    ASSERT_TRUE(read);
    EXPECT_EQ(describe(*read), describe(a));
    EXPECT_FALSE(outgoing::readMailLog(h.db, ib + 100));

    auto describeAll = [](const std::vector<outgoing::MailLogRecord> &rs) {
        Strings out;
        for (const auto &r : rs)
            out.push_back(describe(r));
        return out;
    };
    EXPECT_EQ(describeAll(outgoing::listMailLog(h.db)), (Strings{describe(a), describe(b)}));
    EXPECT_EQ(describeAll(outgoing::listMailLog(h.db, outgoing::MailLogOrder::ByDate)),
              (Strings{describe(b), describe(a)}));

    EXPECT_TRUE(outgoing::deleteMailLog(h.db, ib));
    EXPECT_FALSE(outgoing::deleteMailLog(h.db, ib));
    EXPECT_EQ(outgoing::listMailLog(h.db).size(), 1u);
    outgoing::clearMailLog(h.db);
    EXPECT_TRUE(outgoing::listMailLog(h.db).empty());
}

// Five rows go in: two spellings of Ann's address, an address with surrounding spaces, and an
// empty address. The estimate counts all 5 rows. Generating gives 3 unique recipients, keeps the
// first spelling with its names and trims carl's spaces. The empty address is dropped.
TEST_P(SendingOnEngine, RecipientsByGroupAndByFilterIntoTheLocalSendList) {
    h.entry("Ann@Example.com", "Ann One", "Ann", "gold");
    h.entry("bob@example.com", "Bob", "Bob", "silver");
    h.entry("ann@example.COM", "Ann Two", "Annie", "silver");
    h.entry("  carl@example.com ", "Carl", "Carl", "GOLD");
    h.entry("", "Nobody", "", "gold");

    outgoing::Recipients all(h.ctx, {});
    all.recount();
    // With the default of 250 per e-mail, 5 recipients fit in ceil(5/250) = 1 e-mail.
    EXPECT_EQ(all.countView().lblcount, "Estimated: 5 Recipients,  250 Recip. per E-mail,  1 E-mails");
    all.UsesMergeFields = true;
    ASSERT_TRUE(all.generate());
    EXPECT_EQ(all.countView().lblcount, "Details: 3 Unique Recipients,  250 Recip. per E-mail,  1 E-mails");
    EXPECT_EQ(sendList(), (Strings{"Ann@Example.com|Ann One|Ann", "bob@example.com|Bob|Bob",
                                   "carl@example.com|Carl|Carl"}));

    struct Case {
        core::ViewTab tab;
        std::string filter;
        Strings rows;
    } cases[] = {
        {core::TabGroups, "Category = 'gold'", {"Ann@Example.com||", "carl@example.com||"}},
        {core::TabGroups, "Category = 'silver'", {"ann@example.COM||", "bob@example.com||"}},
        {core::TabOther,
         "(Category = 'gold') OR (Name = 'Bob')",
         {"Ann@Example.com||", "bob@example.com||", "carl@example.com||"}},
    };
    for (const auto &c : cases) {
        outgoing::Recipients sel(h.ctx, {c.tab, c.filter, "Contacts from Selected Groups"});
        ASSERT_TRUE(sel.generate()) << c.filter;
        EXPECT_EQ(sendList(), c.rows) << c.filter;
        EXPECT_EQ(sel.sendListCount(), static_cast<std::int64_t>(c.rows.size()));
    }
}

// The same 7 recipients at 3 per e-mail, on either engine, give 3 e-mails that together reach 7
// different addresses.
TEST_P(SendingOnEngine, SendsToTheSinkAndLogsTheSending) {
    SmtpSink sink;
    h.useSink(sink);
    entries(7);
    h.settings.MessageRecipientCount = 3;
    outgoing::Recipients recipients(h.ctx, {});
    outgoing::MessageDraft draft;
    draft.subject = "Monthly news";
    draft.editorText = "Hello everyone,\nthe news.\n";
    outgoing::SendRun run(h.ctx, h.mail, recipients, draft);
    h.op.expect(core::BoxKind::Information, core::Buttons::Ok,
                "Your e-mails to 7 recipients have been sent via your ISP's SMTP server.", core::Answer::Ok);
    ASSERT_TRUE(run.btnSendClick());
    ASSERT_TRUE(sink.waitForMessages(3));
    EXPECT_EQ(distinctRecipients(sink), 7u);
    EXPECT_EQ(h.sentMarks().size(), 7u);
    auto log = outgoing::readMailLog(h.db, run.mailLogIndex());
    ASSERT_TRUE(log);
    EXPECT_EQ(log->recipientCount, 7);
    EXPECT_EQ(log->subject, "Monthly news");
}

TEST_P(SendingOnEngine, SchedulesAddDueHoldResumeAndDelete) {
    SmtpSink sink;
    h.useSink(sink);
    // A fixed clock makes the due times exact. One hour is 3600 of its units, as the later
    // nextSend checks show.
    core::FixedClock clock{1800000000};
    h.ctx.clock = &clock;
    h.settings.MessageRecipientCount = 10;
    entries(25);
    outgoing::Schedules schedules(h.ctx, h.mail);
    // Each item's send list is freed after it is created, so the send table is created again
    // whenever none is open.
    auto create = [&](const ScheduleChoice &c) {
        if (!h.db.sendListOpen()) {
            EXPECT_TRUE(listdb::CreateSendMailTable(h.db, h.op));
        }
        outgoing::Recipients r(h.ctx, {});
        outgoing::MessageDraft d;
        d.subject = "Scheduled news";
        d.editorText = "The news of the month.\n";
        std::int64_t id = schedules.CheckSchedSend(r, d, c);
        listdb::FreeSendMailTable(h.db, false); // the item keeps its send list
        return id;
    };
    ScheduleChoice c;
    c.name = "Mail-Out";
    c.batchCount = 10;
    c.every = 1;
    c.unit = ScheduleChoice::Unit::Hours;
    const std::int64_t id = create(c);
    ASSERT_GT(id, 0);
    auto item = schedules.item(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->batchName, "Mail-Out");
    EXPECT_EQ(item->recipientTotal, 25);
    // A one-hour interval is stored as a frequency of 60.
    EXPECT_EQ(item->frequency, 60);
    EXPECT_EQ(item->nextSend, outgoing::timeText(clock.now()));
    EXPECT_EQ(item->status, outgoing::NotStarted);
    EXPECT_EQ(outgoing::listMailLog(h.db).size(), 1u);

    // Due now: the first batch.
    EXPECT_EQ(schedules.NextScheduleDelay(), 250);
    // The first batch sends 10 of the 25 recipients. The returned delay of 3600 × 1000 equals the
    // one-hour interval to the next batch.
    EXPECT_EQ(schedules.runDue(), 3600 * 1000);
    item = schedules.item(id);
    EXPECT_EQ(item->recipientSent, 10);
    EXPECT_EQ(item->status, outgoing::Processing);
    EXPECT_EQ(item->nextSend, outgoing::timeText(clock.now() + 3600));

    // Held: missed while held, not sent; resumed, the missed batch is due at once.
    ASSERT_TRUE(schedules.hold(id));
    clock.set(clock.now() + 2 * 3600);
    EXPECT_EQ(schedules.NextScheduleDelay(), 0);
    schedules.runDue();
    EXPECT_EQ(distinctRecipients(sink), 10u);
    ASSERT_TRUE(schedules.resume(id));
    EXPECT_EQ(schedules.NextScheduleDelay(), 250);

    // Another program on the list holds the runner's lock: nothing runs, nothing is sent twice.
    {
        listdb::Database otherDb;
        auto other = otherProgram(otherDb);
        // The lock is held until the end of this block. The next runDue therefore finds it free
        // and sends the second batch, which brings the total to 20.
        auto lock = (other ? *other : otherDb.store()).tryScheduleRunLock();
        ASSERT_TRUE(lock);
        bool busy = false;
        schedules.runDue(nullptr, &busy);
        EXPECT_TRUE(busy);
        EXPECT_EQ(distinctRecipients(sink), 10u);
    }
    // busy starts as true so that the check shows runDue actually clears it.
    bool busy = true;
    schedules.runDue(nullptr, &busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(schedules.item(id)->recipientSent, 20);
    EXPECT_EQ(distinctRecipients(sink), 20u);

    // A second item, started by hand.
    c.name = "Second";
    // An item started by hand stores a marker in place of a time. It becomes due only after
    // sendNow.
    c.start = ScheduleChoice::Start::ByHand;
    const std::int64_t second = create(c);
    ASSERT_GT(second, id);
    EXPECT_EQ(outgoing::markerOf(schedules.item(second)->nextSend), outgoing::MarkerStartByHand);
    const std::string file = h.dbFolder() + schedules.item(second)->sendTableFile;
    EXPECT_TRUE(std::filesystem::exists(file));
    // Due now, but only on the desk that holds its send list (another desk of a shared list lacks it).
    ASSERT_TRUE(schedules.sendNow(second, false));
    EXPECT_EQ(schedules.NextScheduleDelay(), 250);
    std::filesystem::rename(file, file + ".elsewhere");
    // Without its send-list file, the second item is not due. Only the first item's next batch is
    // left, one hour after its last run, so the delay is 3600 × 1000.
    EXPECT_EQ(schedules.NextScheduleDelay(), 3600 * 1000);
    std::filesystem::rename(file + ".elsewhere", file);
    // Deleted with its send list.
    ASSERT_TRUE(schedules.remove(second));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(schedules.item(second));
    ASSERT_EQ(schedules.items().size(), 1u);
    EXPECT_EQ(schedules.items()[0].index, id);
}
