// The libcurl SMTP client against a real aiosmtpd on 127.0.0.1: one connection for a batch, STARTTLS
// and TLS with the test certificate trusted, AUTH, a refused recipient, a server that never answers.
#include "outgoing/mail/composer.h"
#include "outgoing/mail/smtp_client.h"
#include "support/smtp_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orv::outgoing;
using orv::test::SinkOptions;
using orv::test::SmtpSink;

namespace {

// Points the client at the sink's loopback port with 5-second connect and response timeouts, and
// leaves security, credentials and caFile at their defaults, so each test sets only what it
// exercises.
SmtpConfig configFor(const SmtpSink &sink) {
    SmtpConfig c;
    c.host = "127.0.0.1";
    c.port = sink.port();
    c.connectTimeoutSec = 5;
    c.responseTimeoutSec = 5;
    return c;
}

ComposedMessage message(const std::string &to, const std::string &subject) {
    OutgoingMessage m;
    m.fromName = "Owner";
    m.fromAddress = "owner@example.org";
    m.to = {to};
    m.subject = subject;
    // A line holding a lone dot would end the DATA section in SMTP, so the byte-for-byte checks
    // below show that such a line crosses the wire and arrives unchanged.
    m.body = "Hello\n.\nA line with a lone dot above.\n";
    return composeMessage(m);
}

} // namespace

// One connect() followed by three send() calls must reuse the same session: the sink and the
// client each count a single connection, and the sink records the messages in the order they were
// sent.
TEST(SmtpClient, ABatchTravelsOverOneConnectionAndArrivesByteForByte) {
    SmtpSink sink;
    SmtpClient client(configFor(sink));
    ASSERT_TRUE(client.connect().ok);
    std::vector<ComposedMessage> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(message("r" + std::to_string(i) + "@example.com", "Batch " + std::to_string(i)));
        SmtpOutcome o = client.send(sent.back().envelopeFrom, sent.back().recipients, sent.back().bytes);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_TRUE(o.refused.empty());
    }
    client.disconnect();
    // The sink records messages on its own side, so the test waits for all three before reading
    // them; the ASSERT stops the test if they never arrive.
    ASSERT_TRUE(sink.waitForMessages(3));
    auto got = sink.messages();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].mailFrom, "owner@example.org");
        EXPECT_EQ(got[i].rcptTo, std::vector<std::string>{"r" + std::to_string(i) + "@example.com"});
        EXPECT_EQ(got[i].bytes, sent[i].bytes);
        // The sink here is plain text, so none of the messages may be marked as received over TLS.
        EXPECT_FALSE(got[i].tls);
    }
    // Both sides are checked: the sink counts the TCP connections it accepted, and the client
    // counts the sessions it opened.
    EXPECT_EQ(sink.connections(), 1);
    EXPECT_EQ(client.connectionsOpened(), 1);
}

// The message made while the server answers the envelope arrives whole; one that cannot be made is
// not sent at all, and the client goes on with the next message (over a new connection, as the
// envelope it had begun is dropped with its connection).
TEST(SmtpClient, AMessageComposedWhileTheEnvelopeTravelsOrNotAtAll) {
    SmtpSink sink;
    SmtpClient client(configFor(sink));
    ASSERT_TRUE(client.connect().ok);
    ComposedMessage first = message("first@example.com", "Composed on the way");
    int calls = 0;
    SmtpOutcome o = client.send(first.envelopeFrom, first.recipients, [&]() -> const std::string * {
        ++calls;
        return &first.bytes;
    });
    ASSERT_TRUE(o.ok) << o.error;
    // The byte source is asked exactly once per send, even though the client could have called it
    // again.
    EXPECT_EQ(calls, 1);

    // A source that returns nullptr means the message could not be made: the send fails with
    // notComposed set, and nothing reaches the sink.
    o = client.send("owner@example.org", {"never@example.com"},
                    []() -> const std::string * { return nullptr; });
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.notComposed);

    ComposedMessage third = message("third@example.com", "After the one not made");
    o = client.send(third.envelopeFrom, third.recipients, third.bytes);
    ASSERT_TRUE(o.ok) << o.error;
    client.disconnect();
    ASSERT_TRUE(sink.waitForMessages(2));
    auto got = sink.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, first.bytes);
    EXPECT_EQ(got[1].rcptTo, std::vector<std::string>{"third@example.com"});
    EXPECT_EQ(got[1].bytes, third.bytes);
    // The two connections are the one from connect() and the one the third send opens on its own.
    EXPECT_EQ(client.connectionsOpened(), 2);
}

// Without an explicit connect(), send() opens the connection itself; calling disconnect() after
// each message forces a new connection for the next one, so the sink counts two.
TEST(SmtpClient, AConnectionPerMessageWhenDisconnectedBetween) {
    SmtpSink sink;
    SmtpClient client(configFor(sink));
    for (int i = 0; i < 2; ++i) {
        auto m = message("a@example.com", "each");
        ASSERT_TRUE(client.send(m.envelopeFrom, m.recipients, m.bytes).ok);
        client.disconnect();
    }
    ASSERT_TRUE(sink.waitForMessages(2));
    EXPECT_EQ(sink.connections(), 2);
}

// Each mode gets a fresh sink. Without caFile, certificate verification fails, and the failure
// must not be reported as a connectionError. Naming the sink's certificate as caFile then lets the
// same message through, and the sink records it as received over TLS.
TEST(SmtpClient, TlsAndStartTlsVerifyTheServerCertificate) {
    for (auto security : {SinkOptions::StartTls, SinkOptions::Tls}) {
        SinkOptions o;
        o.security = security;
        SmtpSink sink(o);
        auto m = message("a@example.com", "secure");
        SmtpConfig cfg = configFor(sink);
        cfg.security = security == SinkOptions::Tls ? SmtpSecurity::Tls : SmtpSecurity::StartTls;
        {
            SmtpClient untrusted(cfg); // the self-signed certificate is not trusted by the system
            SmtpOutcome bad = untrusted.send(m.envelopeFrom, m.recipients, m.bytes);
            EXPECT_FALSE(bad.ok);
            EXPECT_FALSE(bad.connectionError) << bad.error;
        }
        cfg.caFile = sink.certificatePath();
        SmtpClient client(cfg);
        SmtpOutcome ok = client.send(m.envelopeFrom, m.recipients, m.bytes);
        ASSERT_TRUE(ok.ok) << ok.error;
        ASSERT_TRUE(sink.waitForMessages(1));
        EXPECT_TRUE(sink.messages()[0].tls);
    }
}

TEST(SmtpClient, StartTlsOfferedIsUsedUnlessNoneIsOffered) {
    SinkOptions o;
    o.security = SinkOptions::StartTls;
    SmtpSink sink(o);
    SmtpConfig cfg = configFor(sink);
    cfg.caFile = sink.certificatePath();
    // caFile is set because the upgraded session verifies the sink's self-signed certificate just
    // as a chosen STARTTLS would.
    SmtpClient client(cfg); // security None: STARTTLS because the server offers it
    auto m = message("a@example.com", "opportunistic");
    ASSERT_TRUE(client.send(m.envelopeFrom, m.recipients, m.bytes).ok);
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_TRUE(sink.messages()[0].tls);

    SmtpSink plain;
    SmtpConfig required = configFor(plain);
    required.security = SmtpSecurity::StartTls;
    SmtpClient strict(required);
    // The plain sink offers no STARTTLS, so a client that requires it must give up before any
    // message is handed over.
    SmtpOutcome refused = strict.send(m.envelopeFrom, m.recipients, m.bytes);
    EXPECT_FALSE(refused.ok) << "chosen STARTTLS must not fall back to plain text";
    // The first sink and this one are separate, so a count of zero here shows the strict client
    // delivered nothing at all.
    EXPECT_EQ(plain.messageCount(), 0u);
}

// The loop runs twice: once against a sink offering its full set of mechanisms, once against one
// offering only LOGIN. Each round first fails with a wrong password, then succeeds with the right
// one, which contains a space. The sink records the authenticated user.
TEST(SmtpClient, AuthenticatesWithWhateverTheServerOffers) {
    for (bool loginOnly : {false, true}) {
        SinkOptions o;
        o.user = "listowner";
        o.password = "s3cret pass";
        o.loginOnly = loginOnly;
        SmtpSink sink(o);
        SmtpConfig cfg = configFor(sink);
        cfg.logon = true;
        cfg.user = "listowner";
        cfg.password = "wrong";
        auto m = message("a@example.com", "auth");
        {
            SmtpClient wrong(cfg);
            SmtpOutcome bad = wrong.send(m.envelopeFrom, m.recipients, m.bytes);
            EXPECT_FALSE(bad.ok);
        }
        cfg.password = "s3cret pass";
        SmtpClient client(cfg);
        SmtpOutcome ok = client.send(m.envelopeFrom, m.recipients, m.bytes);
        ASSERT_TRUE(ok.ok) << ok.error;
        ASSERT_TRUE(sink.waitForMessages(1));
        EXPECT_EQ(sink.messages()[0].authUser, "listowner");
    }
}

// The refused address is a Bcc in the middle of the list. The send still counts as ok, and refused
// pairs that address with the server's full reply line. The sink's envelope keeps the other
// recipients in their original order.
TEST(SmtpClient, ARefusedRecipientIsReportedWhileTheOthersReceive) {
    SinkOptions o;
    o.refuse = {"gone@example.com"};
    SmtpSink sink(o);
    SmtpClient client(configFor(sink));
    OutgoingMessage m;
    m.fromAddress = "owner@example.org";
    m.to = {"a@example.com"};
    m.bcc = {"gone@example.com", "b@example.com"};
    m.subject = "partly";
    m.body = "x";
    auto c = composeMessage(m);
    SmtpOutcome out = client.send(c.envelopeFrom, c.recipients, c.bytes);
    ASSERT_TRUE(out.ok) << out.error;
    // The refusal is compared as the complete reply line, so the client must keep the whole server
    // text, not only the code.
    const std::string reply = "550 5.1.1 <gone@example.com>: Recipient address rejected";
    EXPECT_EQ(out.refused, (std::vector<SmtpRefusal>{{"gone@example.com", reply}}));
    EXPECT_TRUE(out.reply.empty()) << "the message itself was taken";
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].rcptTo, (std::vector<std::string>{"a@example.com", "b@example.com"}));

    m.to = {"gone@example.com"};
    m.bcc.clear();
    c = composeMessage(m);
    // When every recipient is refused, there is nothing to deliver: the send fails, and the
    // refusal still appears in refused, with its 550 code in the error text.
    SmtpOutcome none = client.send(c.envelopeFrom, c.recipients, c.bytes);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.connectionError) << "a refusal is the server's answer, not a broken connection";
    EXPECT_EQ(none.refused, (std::vector<SmtpRefusal>{{"gone@example.com", reply}}));
    EXPECT_NE(none.error.find("550"), std::string::npos) << none.error;
}

TEST(SmtpClient, TheNullSenderTravelsAsAnEmptyReversePath) {
    SmtpSink sink;
    SmtpClient client(configFor(sink));
    auto m = message("a@example.com", "ack");
    // An empty sender must go out as the null reverse path, which the sink records literally as
    // "<>".
    ASSERT_TRUE(client.send("", m.recipients, m.bytes).ok);
    ASSERT_TRUE(sink.waitForMessages(1));
    EXPECT_EQ(sink.messages()[0].mailFrom, "<>");
}

// The silent sink accepts the connection but never sends a greeting. With a 2-second response
// timeout, the send must end as a connectionError well inside the loose 20-second bound.
TEST(SmtpClient, ASilentServerOrNoServerFailsAsAConnectionError) {
    SinkOptions o;
    o.security = SinkOptions::Silent;
    SmtpSink silent(o);
    SmtpConfig cfg = configFor(silent);
    cfg.responseTimeoutSec = 2;
    SmtpClient client(cfg);
    auto m = message("a@example.com", "never");
    auto start = std::chrono::steady_clock::now();
    SmtpOutcome out = client.send(m.envelopeFrom, m.recipients, m.bytes);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.connectionError) << out.error;
    EXPECT_LT(took, std::chrono::seconds(20));

    // A port nobody listens on: bind one, close it, connect to it.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zero-filled address has port 0, so bind lets the kernel choose a free loopback port;
    // getsockname reads that port back, and close frees it, leaving nobody listening there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    // The port is read back into host byte order. Connecting to it is refused, and that refusal
    // must also count as a connectionError.
    cfg.port = ntohs(a.sin_port);
    SmtpClient nobody(cfg);
    SmtpOutcome closed = nobody.send(m.envelopeFrom, m.recipients, m.bytes);
    EXPECT_FALSE(closed.ok);
    EXPECT_TRUE(closed.connectionError) << closed.error;
}

TEST(SmtpClient, WhileTheServerIsSilentTheCallerIsCalledInShortSlices) {
    SinkOptions o;
    o.security = SinkOptions::Silent;
    SmtpSink silent(o);
    SmtpConfig cfg = configFor(silent);
    cfg.responseTimeoutSec = 1;
    int calls = 0;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestGap{};
    // Each call notes the time since the previous call, so longestGap ends up as the widest
    // stretch in which the client kept control.
    cfg.whileWaiting = [&] {
        ++calls;
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, now - last);
        last = now;
    };
    SmtpClient client(cfg);
    auto m = message("a@example.com", "never");
    // The clock is reset just before the send, so the time spent building the client and the
    // message is not counted as a gap.
    last = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.send(m.envelopeFrom, m.recipients, m.bytes).ok);
    // A one-second wait for the greeting, handed back about every 50 ms (a loaded machine may stretch
    // a slice, never to the whole wait).
    EXPECT_GE(calls, 5);
    // A gap of 500 ms or more would mean the caller was left waiting for half the one-second
    // timeout or longer.
    EXPECT_LT(longestGap, std::chrono::milliseconds(500));
}
