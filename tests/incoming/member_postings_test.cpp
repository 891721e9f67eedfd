// Member postings: the target group by each ForwardToWhom rule, the sending rights (with and without
// the trusted receiving server), the batches and the one-per-recipient mode as they reach an SMTP
// server, the recipient cache's reuse rule, the log lines, and the posting branch of a folder scan
// with its attachments and its journal.
#include "classify_fixture.h"
#include "core/clock.h"
#include "incoming/postings/posting_attachments.h"
#include "incoming/postings/posting_forwarder.h"
#include "incoming/postings/recipient_cache.h"
#include "incoming/postings/sender_authentication.h"
#include "incoming/scan/folder_scan.h"
#include "outgoing/mail/mail_send.h"
#include "store/maildir_store.h"
#include "support/mime_reader.h"
#include "support/smtp_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace orv;
using namespace orv::test;

namespace {

// Runs the forwarder against a local SmtpSink so each test can read what an SMTP server would have
// received. The sender is handed over through a lambda, so the forwarder reaches whatever object
// `mail` holds when it sends.
struct PostingFixture : ClassifyFixture {
    // Local SMTP server: its port goes into the settings, and messages() returns what it accepted,
    // with each envelope's recipients in rcptTo.
    std::unique_ptr<SmtpSink> sink;
    std::unique_ptr<outgoing::TdmMailSend> mail;
    // Shared with the forwarder by reference; tests read loads() on it to see whether a forwarding
    // reused the cached recipients or loaded them again.
    std::unique_ptr<incoming::RecipientCache> cache;
    std::unique_ptr<incoming::PostingForwarder> forwarder;

    // The sink is created before its port is copied into the settings, and the settings are filled
    // before the sender and the forwarder are built from them.
    void SetUp() override {
        ClassifyFixture::SetUp();
        sink = std::make_unique<SmtpSink>();
        settings.AltSendMethod = outgoing::MethodSMTP;
        settings.SMTPHost = "127.0.0.1";
        settings.SMTPPort = sink->port();
        settings.SMTPEmail = "owner@example.org";
        settings.UserSending = true;
        // Sender checks stay off unless a test turns CheckUser on, as the refusal and
        // trusted-server tests do.
        settings.CheckUser = false;
        // With method 0, ForwardAll is honoured; the first test shows method 1 ignoring it.
        settings.RetrieveMethod = 0;
        mail =
            std::make_unique<outgoing::TdmMailSend>(outgoing::MailSendServices{settings, logs, op, progress});
        cache = std::make_unique<incoming::RecipientCache>(db);
        forwarder = std::make_unique<incoming::PostingForwarder>(incoming::PostingServices{
            settings, logs, op, *ops, *cache, [this]() -> outgoing::TdmMailSend & { return *mail; }});
    }
    // Every posting carries the same two body lines; the batch and signature tests search the
    // forwarded body for the second one.
    incoming::CurrentMessage posting(const std::string &subject,
                                     const std::string &sender = "ann@example.com",
                                     const std::string &firstRecipient = "list@example.org") {
        incoming::CurrentMessage m = message(subject, {"Hello all,", "a posting."}, sender, firstRecipient);
        return m;
    }
    // Adds n members numbered from 1000: members("news", 3, "n") gives n1000, n1001 and n1002 at
    // example.net, all in group news.
    void members(const std::string &group, int n, const std::string &prefix) {
        for (int i = 0; i < n; ++i)
            seed(prefix + std::to_string(1000 + i) + "@example.net", group);
    }
    // The envelope recipients of every message the server received, in order.
    std::vector<std::vector<std::string>> envelopes() {
        // When DefaultToAddress is set, each envelope starts with it and the rest are the hidden
        // members; the batch tests split them that way.
        std::vector<std::vector<std::string>> out;
        for (const auto &m : sink->messages())
            out.push_back(m.rcptTo);
        return out;
    }
    // Changes the SendRights column of the mailist row whose Item is the given address, so a
    // member lacks sending rights while staying in the group.
    void setRights(const std::string &item, bool rights) {
        listdb::Statement s(db.handle(), "UPDATE mailist SET SendRights = ?1 WHERE Item = ?2");
        s.bindAll(rights, item);
        s.run();
    }
};

} // namespace

// Without ForwardAll, a subject counts only by the bracket rule in the inline comment: "]x[" fails
// because its "]" is the first character, and "[Sales Offer" has no "]" at all. With ForwardAll
// under method 0 any subject counts; under method 1 the bracket rule applies again.
TEST_F(PostingFixture, IsUserEmailByForwardAllAndBrackets) {
    struct Case {
        bool forwardAll;
        int retrieveMethod;
        const char *subject;
        bool posting;
    } cases[] = {{false, 0, "[Sales] Offer", true}, {false, 0, "Offer", false},
                 {false, 0, "[Sales Offer", false}, {false, 0, "]x[", false},
                 {false, 0, "a]b [c", true}, // "[" anywhere, "]" after the first character
                 {true, 0, "Offer", true},          {true, 1, "Offer", false}, // ForwardAll ignored
                 {true, 1, "[news] hi", true}};
    for (const auto &c : cases) {
        // Settings change between calls on one forwarder, and each case expects its own settings
        // to take effect on that call.
        settings.ForwardAll = c.forwardAll;
        settings.RetrieveMethod = c.retrieveMethod;
        EXPECT_EQ(forwarder->IsUserEmail(posting(c.subject)), c.posting) << c.subject;
    }
}

// Subject rule: the text between the brackets, trimmed, even after a "Re:"; empty or missing
// brackets give no group. Email rule: the local part of the first recipient, with or without a
// display name; a recipient with no "@" is invalid. Sender rule: the group the sender was seeded
// into. All: valid, with an empty group.
TEST_F(PostingFixture, TargetGroupByEachRule) {
    seed("ann@example.com", "staff");
    struct Case {
        core::ForwardTarget rule;
        const char *subject, *recipient;
        bool valid;
        const char *group;
    } cases[] = {
        {core::ForwardTarget::Subject, "[Sales] Offer", "", true, "Sales"},
        {core::ForwardTarget::Subject, "Re: [ news ] x", "", true, "news"},
        {core::ForwardTarget::Subject, "[] empty", "", false, ""},
        {core::ForwardTarget::Subject, "no group", "", false, ""},
        {core::ForwardTarget::Email, "x", "Sales Team <sales@lists.example.org>", true, "sales"},
        {core::ForwardTarget::Email, "x", "news@lists.example.org", true, "news"},
        {core::ForwardTarget::Email, "x", "nobody", false, ""},
        {core::ForwardTarget::Sender, "x", "", true, "staff"},
        {core::ForwardTarget::All, "x", "", true, ""},
    };
    for (const auto &c : cases) {
        settings.ForwardToWhom = c.rule;
        // Starting from "stale" shows that the out parameter is overwritten on every outcome, and
        // is left empty when the rule yields no group.
        std::string group = "stale";
        EXPECT_EQ(forwarder->GetRecipientGroup(posting(c.subject, "ann@example.com", c.recipient), group),
                  c.valid)
            << c.subject << " " << c.recipient;
        EXPECT_EQ(group, c.group) << c.subject << " " << c.recipient;
    }
    // A sender with no entry in the list has no group under the Sender rule.
    settings.ForwardToWhom = core::ForwardTarget::Sender;
    std::string group;
    EXPECT_FALSE(forwarder->GetRecipientGroup(posting("x", "stranger@example.com"), group));
}

// 600 members in batches of 250 give three messages of 250, 250 and 100 hidden recipients, each
// led by the default address. The subject names "sales" while the members were seeded into
// "Sales", so the group match ignores case.
TEST_F(PostingFixture, BatchesOfHiddenRecipientsEachToTheDefaultAddress) {
    members("Sales", 600, "s");
    members("news", 3, "n");
    seed("S1000@EXAMPLE.NET", "sales"); // the same address in another spelling: sent once
    settings.MessageRecipientCount = 250;
    settings.DefaultToAddress = "list@example.org";
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[sales] Offer"), {}));
    auto env = envelopes();
    // 600 / 250 rounded up is 3 messages; none of the three news members is in any of them.
    ASSERT_EQ(env.size(), 3u);
    // A case-sensitive set: had the upper-case spelling of the first member also been sent, it
    // would hold 601 addresses instead of 600.
    std::set<std::string> reached;
    std::vector<size_t> sizes;
    for (const auto &e : env) {
        EXPECT_EQ(e.front(), "list@example.org");
        // Minus one for the default address at the front of each envelope.
        sizes.push_back(e.size() - 1);
        reached.insert(e.begin() + 1, e.end());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{250, 250, 100}));
    EXPECT_EQ(reached.size(), 600u);
    EXPECT_EQ(reached.count("n1000@example.net"), 0u);
    // The first message keeps the subject unchanged and carries a forwarded-text block with the
    // sender's name and address, the posting's date and its body.
    ParsedMail first(sink->messages()[0].bytes);
    EXPECT_EQ(first.header("Subject"), "[sales] Offer");
    EXPECT_EQ(first.header("Bcc"), ""); // hidden recipients never show
    std::string body = ParsedMail::text(first.leaves()[0]);
    EXPECT_NE(body.find("*** Forwarded Message ****"), std::string::npos);
    EXPECT_NE(body.find("Sender: Ann Lee <ann@example.com>"), std::string::npos);
    EXPECT_NE(body.find("Date: 2026-12-07 10:15:00"), std::string::npos);
    EXPECT_NE(body.find("a posting."), std::string::npos);
    // The log names the group as the subject spelled it, not as it was seeded.
    EXPECT_EQ(logMessages().back(), "Successfully forwarded mail from ann@example.com with the subject, "
                                    "'[sales] Offer' to the mailing list category, sales");
}

// DefaultToAddress that is one of the list's own addresses would bring every forwarded copy back to
// be forwarded again: it is left out, with a log line; the members still get the posting.
TEST_F(PostingFixture, DefaultToAddressThatIsTheListsOwnIsLeftOut) {
    // Each case sends one posting to the two news members. The list's own addresses are SMTPEmail
    // and AddAddress, matched without regard to case, display name or surrounding spaces, plus
    // MailStore.User only when the store is Imap.
    members("news", 2, "n");
    settings.MessageRecipientCount = 250;
    settings.SMTPEmail = "list@example.org";
    settings.AddAddress = "join@example.org";
    settings.MailStore.User = "inbox@example.org";
    struct Case {
        const char *defaultTo;
        core::MailStoreType store;
        bool leftOut;
    } cases[] = {
        {"List@Example.org", core::MailStoreType::Maildir, true},
        {"The List <list@example.org>", core::MailStoreType::Maildir, true},
        {" join@example.org ", core::MailStoreType::Maildir, true},
        {"inbox@example.org", core::MailStoreType::Imap, true},
        {"inbox@example.org", core::MailStoreType::Maildir, false}, // no IMAP login in use
        {"archive@example.org", core::MailStoreType::Imap, false},
    };
    for (const Case &k : cases) {
        settings.DefaultToAddress = k.defaultTo;
        settings.MailStore.Type = k.store;
        // Counts taken before the call let each case check only its own message and its own log
        // lines.
        size_t sent = sink->messageCount(), logged = logMessages().size();
        ASSERT_TRUE(forwarder->forwardmailmessage(posting("[news] hi"), {})) << k.defaultTo;
        auto env = envelopes();
        ASSERT_EQ(env.size(), sent + 1) << k.defaultTo;
        std::vector<std::string> expected{"n1000@example.net", "n1001@example.net"};
        if (!k.leftOut)
            expected.insert(expected.begin(), core::AddressOnly(k.defaultTo));
        EXPECT_EQ(env.back(), expected) << k.defaultTo;
        auto log = logMessages();
        const std::string line = "Message of subject, [news] hi, from ann@example.com was not forwarded to " +
                                 std::string(k.defaultTo) +
                                 " (DefaultToAddress) because that is the list's own address: the copy "
                                 "would come back and be forwarded again";
        // Counts the left-out line among this case's new log lines only: once when the address is
        // left out, never otherwise.
        EXPECT_EQ(std::count(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(), line),
                  k.leftOut ? 1 : 0)
            << k.defaultTo;
        // rfind at position 0 tests for a prefix. The last line is the success line either way, so
        // leaving the address out does not fail the forwarding.
        EXPECT_EQ(log.back().rfind("Successfully forwarded", 0), 0u) << k.defaultTo;
    }
}

// A recipient count of 1 gives one message per member, each envelope holding the default address
// and that one member, so three members give three messages.
TEST_F(PostingFixture, OneMessagePerRecipientAndTheRelayTakesAllAtOnce) {
    members("news", 3, "n");
    settings.MessageRecipientCount = 1;
    settings.DefaultToAddress = "list@example.org";
    // With SigOnForward, the FwdSignature lines follow the posting's body directly.
    settings.SigOnForward = true;
    settings.FwdSignature = {"--", "The list"};
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[news] hi"), {}));
    EXPECT_EQ(envelopes(),
              (std::vector<std::vector<std::string>>{{"list@example.org", "n1000@example.net"},
                                                     {"list@example.org", "n1001@example.net"},
                                                     {"list@example.org", "n1002@example.net"}}));
    std::string body = ParsedMail::text(ParsedMail(sink->messages()[0].bytes).leaves()[0]);
    // The SMTP body has CRLF line ends; removing each CR lets the search use plain newlines.
    std::erase(body, '\r');
    EXPECT_NE(body.find("a posting.\n--\nThe list"), std::string::npos) << body;

    // The relay (method 4) is never available: one attempt with every address, reported as failed.
    settings.AltSendMethod = outgoing::MethodServer;
    // Registers the information box that the relay attempt is expected to show, answered with Ok.
    op.expect(BoxKind::Information, Buttons::Ok, "Error registering SMTP Server!", Answer::Ok);
    EXPECT_FALSE(forwarder->forwardmailmessage(posting("[news] hi"), {}));
    // Still three: the relay attempt delivered nothing to the sink.
    EXPECT_EQ(sink->messageCount(), 3u);
    EXPECT_EQ(logMessages().back(),
              "ERROR encountered forwarding mail from ann@example.com with the subject, "
              "'[news] hi' to the mailing list category, news");
}

// With CheckUser on, the sender needs an entry with sending rights: an unknown sender, an empty
// sender and the member whose rights were removed are all refused. The sender seeded only in staff
// is refused for news while MustBelongToGroup is set, and is sent without it. A group with no
// members returns false without logging.
TEST_F(PostingFixture, RefusalsAndTheirLogLines) {
    members("news", 2, "n");
    seed("ann@example.com", "news");
    seed("bob@example.com", "staff");
    seed("cy@example.com", "news");
    setRights("cy@example.com", false);
    settings.CheckUser = true;
    struct Case {
        const char *subject, *sender;
        bool mustBelong, sent;
        const char *log; // empty: nothing logged
    } cases[] = {
        {"no group", "ann@example.com", true, false,
         "Message of subject, no group, from ann@example.com was not forwarded because the group was not "
         "valid!"},
        {"[news] a", "stranger@example.com", true, false,
         "Message of subject, [news] a, from stranger@example.com was not forwarded because the user does "
         "not "
         "have sending rights!"},
        {"[news] b", "", true, false,
         "Message of subject, [news] b, from  was not forwarded because the user does not have sending "
         "rights!"},
        {"[news] c", "cy@example.com", true, false,
         "Message of subject, [news] c, from cy@example.com was not forwarded because the user does not have "
         "sending rights!"},
        {"[news] d", "bob@example.com", true, false,
         "Message of subject, [news] d, from bob@example.com was not forwarded because the user does not "
         "have "
         "sending rights!"},
        {"[news] e", "bob@example.com", false, true,
         "Successfully forwarded mail from bob@example.com with the subject, '[news] e' to the mailing list "
         "category, news"},
        {"[empty] f", "bob@example.com", false, false, ""}, // a group without members: no log line
    };
    // Each case adds exactly one log line, or none for the group without members.
    for (const auto &c : cases) {
        settings.MustBelongToGroup = c.mustBelong;
        size_t before = logMessages().size();
        EXPECT_EQ(forwarder->forwardmailmessage(posting(c.subject, c.sender), {}), c.sent) << c.subject;
        auto log = logMessages();
        if (*c.log) {
            ASSERT_EQ(log.size(), before + 1) << c.subject;
            EXPECT_EQ(log.back(), c.log);
        } else {
            EXPECT_EQ(log.size(), before) << c.subject;
        }
    }
    // Only the "[news] e" case reached the server.
    EXPECT_EQ(sink->messageCount(), 1u);
}

// With TrustedAuthServId set, the From address counts only when an Authentication-Results header
// from that id passes it. A pass can be DMARC for its domain, DKIM for a matching header.d even
// beside an SPF fail, or SPF with a matching smtp.mailfrom domain. A DMARC fail is not outweighed
// by a DKIM pass in another header of the same id. A different id, a DKIM pass for another domain,
// "none" and no header are all refused.
TEST_F(PostingFixture, TrustedServerMustVouchForTheFromAddress) {
    members("news", 1, "n");
    seed("ann@example.com", "news");
    settings.CheckUser = true;
    settings.TrustedAuthServId = "mx.example.org";
    // Builds a raw message with the given headers placed before From, reads it and forwards it;
    // only the headers and the From line differ between cases.
    auto withHeaders = [&](const std::string &headers, const std::string &from) {
        incoming::CurrentMessage m = incoming::currentMessageOf(
            incoming::readMessage(headers + "From: " + from +
                                      "\r\nTo: list@example.org\r\nSubject: [news] x\r\n"
                                      "Date: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\nbody\r\n",
                                  5),
            settings);
        return forwarder->forwardmailmessage(m, {});
    };
    struct Case {
        const char *headers;
        bool sent;
    } cases[] = {
        {"Authentication-Results: mx.example.org; dmarc=pass header.from=example.com\r\n", true},
        {"Authentication-Results: mx.example.org;\r\n dkim=pass (good) header.d=example.com;\r\n "
         "spf=fail\r\n",
         true},
        {"Authentication-Results: mx.example.org; spf=pass smtp.mailfrom=bounce@example.com\r\n", true},
        // DMARC failed: the DKIM pass of another header of the same server does not help
        {"Authentication-Results: mx.example.org; dmarc=fail header.from=example.com\r\n"
         "Authentication-Results: mx.example.org; dkim=pass header.d=example.com\r\n",
         false},
        {"Authentication-Results: evil.example.net; dmarc=pass header.from=example.com\r\n",
         false}, // another id
        {"Authentication-Results: mx.example.org; dkim=pass header.d=attacker.example\r\n", false},
        {"Authentication-Results: mx.example.org; none\r\n", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withHeaders(c.headers, "Ann <ann@example.com>"), c.sent) << c.headers;
    settings.TrustedAuthServId.clear(); // the plain rule: the From address as it stands
    EXPECT_TRUE(withHeaders("", "ann@example.com"));
}

// The server id comes out lower-cased, without its trailing version. The parenthesised comment is
// skipped whole even though it holds ";" and "=". "DKIM/1 = pass" gives method dkim, dropping the
// version and the spaces around "=". The quoted header.d value loses its quotes, and two results
// remain.
TEST_F(PostingFixture, AuthenticationResultsParsing) {
    auto h = incoming::parseAuthenticationResults(
        "MX.Example.org 1; (comment; with = signs) DKIM/1 = pass (sig ok) header.d=\"example.com\" "
        "header.s=sel; spf=neutral smtp.mailfrom=a@b.example");
    EXPECT_EQ(h.servId, "mx.example.org");
    ASSERT_EQ(h.results.size(), 2u);
    EXPECT_EQ(h.results[0].method, "dkim");
    EXPECT_EQ(h.results[0].result, "pass");
    EXPECT_EQ(h.results[0].property("header.d"), "example.com");
    EXPECT_EQ(h.results[0].property("header.s"), "sel");
    EXPECT_EQ(h.results[1].property("smtp.mailfrom"), "a@b.example");
}

// The cache reloads only when the list's entries change. Two postings to news, the second spelled
// NEWS, load once; an add and a remove each force a load, giving three.
TEST_F(PostingFixture, CacheFollowsTheEntriesAndKeepsGroupAllApart) {
    members("news", 2, "n");
    members("ALL", 1, "a");
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[news] 1"), {}));
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[NEWS] 2"), {}));
    EXPECT_EQ(cache->loads(), 1); // nothing changed: reused
    add("late@example.net", "news");
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[news] 3"), {}));
    remove("n1000@example.net", "news");
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[news] 4"), {}));
    EXPECT_EQ(cache->loads(), 3);
    settings.MessageRecipientCount = 250;
    auto env = envelopes();
    ASSERT_EQ(env.size(), 4u);
    // The added member comes first, and after the removal n1000 is gone.
    EXPECT_EQ(env[2],
              (std::vector<std::string>{"late@example.net", "n1000@example.net", "n1001@example.net"}));
    EXPECT_EQ(env[3], (std::vector<std::string>{"late@example.net", "n1001@example.net"}));

    // A group named ALL is a group, not the whole list, whichever was cached first.
    settings.ForwardToWhom = core::ForwardTarget::All;
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("to all"), {}));
    // The whole list is cached under the name ALL, the same name as the group. Even so, the next
    // Subject posting to "[all]" reaches only the group's one member, and a later All posting
    // again reaches the three remaining entries.
    EXPECT_EQ(cache->edtCachedGroup, "ALL");
    settings.ForwardToWhom = core::ForwardTarget::Subject;
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("[all] x"), {}));
    env = envelopes();
    EXPECT_EQ(env[4].size(), 3u); // n1001, late, a1000
    EXPECT_EQ(env[5], (std::vector<std::string>{"a1000@example.net"}));
    // Group postings log "category, all" as the subject spelled it; whole-list postings log "the
    // entire mailing list".
    EXPECT_EQ(logMessages().back(),
              "Successfully forwarded mail from ann@example.com with the subject, '[all] x' to "
              "the mailing list category, all");
    settings.ForwardToWhom = core::ForwardTarget::All;
    ASSERT_TRUE(forwarder->forwardmailmessage(posting("to all again"), {}));
    EXPECT_EQ(envelopes()[6].size(), 3u);
    EXPECT_EQ(logMessages().back(),
              "Successfully forwarded mail from ann@example.com with the subject, 'to all "
              "again' to the entire mailing list");
}

// With the sink stopped no batch can be delivered, so the call returns false and logs the error
// line.
TEST_F(PostingFixture, AFailedSendIsReportedAndLogged) {
    members("news", 5, "n");
    settings.MessageRecipientCount = 2;
    sink->stop();
    EXPECT_FALSE(forwarder->forwardmailmessage(posting("[news] hi"), {}));
    EXPECT_EQ(logMessages().back(),
              "ERROR encountered forwarding mail from ann@example.com with the subject, "
              "'[news] hi' to the mailing list category, news");
}

// Keeps only the last path part, split by "/" or "\", and drops leading dots and spaces and any
// control characters. Falls back to "attachment" when nothing is left, and cuts to 100 bytes. The
// last case is 99 bytes, a two-byte character and one more byte: a cut at 100 would split that
// character, so it is dropped whole and 99 bytes remain.
TEST(PostingAttachmentNames, CutToAPlainName) {
    struct Case {
        std::string in, out;
    } cases[] = {{"report.pdf", "report.pdf"},
                 {"../../etc/passwd", "passwd"},
                 {"C:\\Users\\x\\evil.exe", "evil.exe"},
                 {"..hidden", "hidden"},
                 {" . .x", "x"},
                 {"a\nb\x01.txt", "ab.txt"},
                 {"", "attachment"},
                 {"..", "attachment"},
                 {"dir/", "attachment"},
                 {std::string(150, 'a'), std::string(100, 'a')},
                 {std::string(99, 'a') + "\xc3\xa9" + "z", std::string(99, 'a')}}; // never half a character
    for (const auto &c : cases)
        EXPECT_EQ(incoming::sanitisedAttachmentName(c.in), c.out) << c.in;
}

namespace {

// Adds a maildir store under the temp directory with folders Lists, Posts and Done, which the
// settings name in the "Mail//" form. Processed messages are moved to Done, and the journal uses
// the fixture's database and a fixed time.
struct PostingScanFixture : PostingFixture {
    std::unique_ptr<store::MaildirStore> store;
    std::unique_ptr<incoming::ScanJournal> journal;
    // Counts deliveries so each file name differs even when the same n, and thus the same
    // Message-ID, is delivered twice.
    int delivered = 0;
    void SetUp() override {
        PostingFixture::SetUp();
        store = std::make_unique<store::MaildirStore>(dir.path() + "Mail");
        store->createFolder("", "Lists");
        store->createFolder("", "Posts");
        store->createFolder("", "Done");
        settings.MailingListFolder = "Mail//Lists";
        settings.UserSendingFolder = "Mail//Posts";
        settings.AfterProcess = core::AfterProcessAction::Move;
        settings.MoveFolder = "Mail//Done";
        journal = std::make_unique<incoming::ScanJournal>(db.handle(), dir.path(), 1'800'000'000);
    }
    // The body argument starts with the Content-Type value, then the blank line and the content;
    // extra headers go just before Content-Type.
    void deliver(const std::string &folder, int n, const std::string &subject, const std::string &from,
                 const std::string &extra = "", const std::string &body = "text/plain\r\n\r\nhello\r\n") {
        // A maildir-style name, written into the folder's new subdirectory.
        std::string name = std::to_string(1700000000 + n) + ".M" + std::to_string(++delivered) + "P1.host";
        dir.write("Mail/." + folder + "/new/" + name, "From: " + from +
                                                          "\r\nTo: list@example.org\r\nSubject: " + subject +
                                                          "\r\nMessage-ID: <m" + std::to_string(n) +
                                                          "@example.com>\r\nDate: Mon, 07 Dec 2026 10:15:00 "
                                                          "+0000\r\nMIME-Version: 1.0\r\n" +
                                                          extra + "Content-Type: " + body);
    }
    // Services are built at each call, so settings changed between scans, such as SMTPPort, reach
    // the next scan. The flags go straight to OpenBtnClick, and the tests use (false, true) to
    // scan the posting folder alone.
    incoming::ScanCounts scan(bool list, bool posts) {
        incoming::ScanServices services{settings, logs, op, core::systemClock(), *store, *classifier};
        services.journal = journal.get();
        services.forwarder = forwarder.get();
        incoming::FolderScan pass(services);
        return pass.OpenBtnClick(list, posts);
    }
};

} // namespace

// With ForwardAll, the All target and one folder for both, every message is forwarded, even a
// subscribe request. Nothing is classified, nobody is added, and both messages move to Done.
TEST_F(PostingScanFixture, ForwardAllOnTheListFolderClassifiesNothing) {
    members("news", 2, "n");
    settings.ForwardAll = true;
    settings.ForwardToWhom = core::ForwardTarget::All;
    settings.UserSendingFolder = settings.MailingListFolder;
    deliver("Lists", 1, "subscribe", "new@example.com");
    deliver("Lists", 2, "hello", "ann@example.com");
    incoming::ScanCounts c = scan(true, true);
    EXPECT_EQ(c.forwarded, 2);
    EXPECT_TRUE(c.outcomes.empty());
    EXPECT_EQ(items(), (std::vector<std::string>{"n1000@example.net", "n1001@example.net"})); // nobody added
    EXPECT_EQ(store->items("Done").size(), 2u);
    EXPECT_EQ(sink->messageCount(), 2u);
}

// Without ForwardAll the same folder holds both kinds. "[news]" is forwarded and "subscribe" is
// classified as a request. "[nogroup]" is refused and stays in Lists, neither classified nor
// moved.
TEST_F(PostingScanFixture, PostingsAndListMessagesInOnePassAndRefusedOnesStay) {
    members("news", 2, "n");
    deliver("Lists", 1, "subscribe", "new@example.com");
    deliver("Lists", 2, "[news] a posting", "ann@example.com");
    deliver("Lists", 3, "[nogroup] refused", "ann@example.com");
    settings.UserSendingFolder = settings.MailingListFolder;
    incoming::ScanCounts c = scan(true, true);
    EXPECT_EQ(c.forwarded, 1);
    EXPECT_EQ(c.notForwarded, 1);
    EXPECT_EQ(c.outcomes["subscribe"], 1);
    auto left = store->items("Lists");
    ASSERT_EQ(left.size(), 1u); // the refused posting: no action, not classified
    EXPECT_NE(store->readItem("Lists", left[0].id)->find("[nogroup] refused"), std::string::npos);
    EXPECT_EQ(sink->messageCount(), 1u);
}

// The attachment must arrive under its plain last name with its base64 content decoded. The temp
// directory is listed before and after, so that no file with the posting prefix is left behind.
TEST_F(PostingScanFixture, AttachmentsTravelAndTheirFolderGoes) {
    members("news", 1, "n");
    deliver("Posts", 1, "[news] with files", "ann@example.com", "",
            "multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
            "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
            "filename=\"../../evil.sh\"\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--b--\r\n");
    std::set<std::string> before;
    for (const auto &e : std::filesystem::directory_iterator(g_get_tmp_dir()))
        before.insert(e.path().string());
    incoming::ScanCounts c = scan(false, true);
    EXPECT_EQ(c.forwarded, 1);
    ASSERT_EQ(sink->messageCount(), 1u);
    ParsedMail got(sink->messages()[0].bytes);
    bool found = false;
    for (GMimeObject *leaf : got.leaves())
        if (GMIME_IS_PART(leaf) && g_mime_part_get_filename(GMIME_PART(leaf)) &&
            std::string(g_mime_part_get_filename(GMIME_PART(leaf))) == "evil.sh") {
            found = true;
            // Writes the part's decoded content into a memory stream to compare its bytes; the
            // stream is released afterwards.
            GMimeStream *mem = g_mime_stream_mem_new();
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(leaf)), mem);
            GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
            EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes->data), bytes->len), "hello");
            g_object_unref(mem);
        }
    EXPECT_TRUE(found);
    // An entry passes if it was there before or does not start with the posting prefix.
    for (const auto &e : std::filesystem::directory_iterator(g_get_tmp_dir()))
        EXPECT_TRUE(before.count(e.path().string()) ||
                    e.path().filename().string().rfind("orvantis-posting-", 0) != 0)
            << e.path();
}

// The same n gives the same Message-ID and bytes, so the journal finds the redelivered copy
// already done. It is not sent again but is still moved, leaving two in Done.
TEST_F(PostingScanFixture, AForwardedPostingIsNeverForwardedTwice) {
    members("news", 1, "n");
    deliver("Posts", 1, "[news] once", "ann@example.com");
    EXPECT_EQ(scan(false, true).forwarded, 1);
    // As if the program died after the forwarding, before the move: the message is there again.
    deliver("Posts", 1, "[news] once", "ann@example.com");
    incoming::ScanCounts again = scan(false, true);
    EXPECT_EQ(again.forwarded, 0);
    EXPECT_EQ(again.alreadyDone, 1);
    EXPECT_EQ(sink->messageCount(), 1u);
    EXPECT_TRUE(store->items("Posts").empty());
    EXPECT_EQ(store->items("Done").size(), 2u);

    // A failed forwarding is not recorded: the next scan tries again.
    deliver("Posts", 2, "[news] retried", "ann@example.com");
    // Port 1 makes this scan's send fail. The failure is not journalled, so once the port is
    // restored the next scan forwards the message.
    settings.SMTPPort = 1;
    EXPECT_EQ(scan(false, true).notForwarded, 1);
    settings.SMTPPort = sink->port();
    EXPECT_EQ(scan(false, true).forwarded, 1);
    EXPECT_EQ(sink->messageCount(), 2u);
}

// A forwarding that fails part-way: the recipients who have the posting are recorded, so the next
// scan sends only to the others (each member gets one copy); a posting that keeps failing is left
// after ForwardTries scans with an Errors.txt line and is not tried again.
TEST_F(PostingScanFixture, ARetrySendsOnlyToWhoLacksThePostingAndGivesUpAfterItsTries) {
    incoming::Outbox outbox(db.handle(), dir.path(), [] { return std::int64_t{1'800'000'000}; });
    forwarder->setOutbox(&outbox);
    settings.MessageRecipientCount = 1; // one e-mail per member: the third one is refused
    members("news", 4, "n");
    // Across both sinks each member must appear exactly once: the second scan sends only to those
    // the first could not reach.
    SinkOptions refusing;
    refusing.refuse = {"n1002@example.net"};
    SmtpSink first(refusing);
    settings.SMTPPort = first.port();
    deliver("Posts", 1, "[news] part-way", "ann@example.com");
    EXPECT_EQ(scan(false, true).notForwarded, 1);
    settings.SMTPPort = sink->port();
    EXPECT_EQ(scan(false, true).forwarded, 1);
    std::multiset<std::string> got;
    for (const SmtpSink *s : {&first, sink.get()})
        for (const auto &m : s->messages())
            for (const auto &r : m.rcptTo)
                got.insert(r);
    EXPECT_EQ(got, (std::multiset<std::string>{"n1000@example.net", "n1001@example.net", "n1002@example.net",
                                               "n1003@example.net"}));
    EXPECT_TRUE(store->items("Posts").empty());

    // The second posting always meets the refusing sink. After three failed scans the fourth
    // leaves it: nothing more is sent, it stays in Posts, and a single line goes to Errors.txt.
    settings.ForwardTries = 3;
    settings.SMTPPort = first.port();
    deliver("Posts", 2, "[news] never", "bob@example.com");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scan(false, true).notForwarded, 1);
    const size_t sent = first.messageCount();
    EXPECT_EQ(scan(false, true).notForwarded, 1); // left: not tried again
    EXPECT_EQ(first.messageCount(), sent);
    EXPECT_EQ(store->items("Posts").size(), 1u);
    const std::vector<std::string> errors = dir.lines("Errors.txt");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "POSTING bob@example.com '[news] never' to the mailing list category, news: not forwarded to 2 "
              "of 4 recipients after 3 tries");
}
