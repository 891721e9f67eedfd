// Requests naming someone else's address wait for that address's confirmation: the e-mail with its
// token, the reply that carries the request out once, expiry, refusal of unknown tokens, web forms.
#include "incoming/classify_fixture.h"

namespace orv::test {
namespace {

using incoming::Outcome;
using V = std::vector<std::string>;

// Settings shared by every test below. ConfirmRequests 1 holds requests that name an address other
// than the sender's. Notes go out from SMTPEmail. AltSendMethod comes back as the note's method.
// Acknowledgements are on, so a carried-out subscribe shows up in acks.
struct ConfirmTest : ClassifyFixture {
    void SetUp() override {
        ClassifyFixture::SetUp();
        // With 1, only requests about someone else's address wait. A later test shows that 0 acts
        // on every request at once and 2 holds every request, even the sender's own.
        settings.ConfirmRequests = 1;
        settings.AddAddress = "join@list.example";
        settings.RemoveAddress = "leave@list.example";
        settings.SMTPEmail = "list@list.example";
        settings.AltSendMethod = 3;
        settings.SubAcknowledgement = true;
        settings.UnsubAcknowledgement = true;
    }
    // The token is read from the note's subject only, so a token that appeared only in the body
    // would fail these tests.
    std::string tokenOf(const incoming::OutgoingNote &n) {
        return incoming::Confirmations::findToken({n.subject});
    }
};

TEST_F(ConfirmTest, SubscribingSomeoneElseAsksThemFirst) {
    // Ann asks for bo, so nothing is written to the list. One pending row is kept until bo's reply
    // arrives.
    auto r = classify("subscribe bo@example.net", {}, "ann@example.com");
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::ConfirmRequested);
    EXPECT_EQ(r.addresses, V{"bo@example.net"});
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(pending->count(), 1);
    ASSERT_EQ(sent.size(), 1u);
    const auto &n = sent[0];
    EXPECT_EQ(n.to, "bo@example.net");
    EXPECT_EQ(n.from, "list@list.example");
    // The reply address is the subscribe address, so a plain reply to the note lands in the list's
    // join box.
    EXPECT_EQ(n.replyTo, "join@list.example");
    EXPECT_EQ(n.method, 3);
    const std::string token = tokenOf(n);
    // Tokens are 32 characters long. The table test at the end shows that runs of 31 or 33
    // characters are refused.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(n.body.find("confirm " + token), std::string::npos);
    EXPECT_NE(n.body.find("Add the e-mail address, bo@example.net, to our Mailing list."), std::string::npos);
    EXPECT_EQ(logMessages(), V{"Confirmation e-mail sent to bo@example.net for the request: Add the e-mail "
                               "address, bo@example.net, to our Mailing list."});

    // The reply, quoting the subject in any letter case, carries it out with its acknowledgement.
    std::string upper = token;
    // The token is uppercased to check that matching ignores letter case; findToken returns the
    // token lowercased.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The token is found in the subject after "RE:" and the note's title, while the body holds
    // only quoted text.
    auto c = classify("RE: Mailing List Confirmation: CONFIRM " + upper, {"> quoted text"}, "bo@example.net");
    EXPECT_TRUE(c.handled);
    EXPECT_EQ(c.outcome, Outcome::Confirmed);
    EXPECT_EQ(c.addresses, V{"bo@example.net"});
    EXPECT_EQ(items(), V{"bo@example.net"});
    // The comment names ann, who asked, not bo, whose reply carried the request out.
    EXPECT_EQ(field("bo@example.net", "Comments"), "Change enacted by e-mail sent by ann@example.com");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].address, "bo@example.net");
    // Removing the pending row on success is what makes the token usable only once.
    EXPECT_EQ(pending->count(), 0);

    // A token works once: used again it confirms nothing, and the reply stays for the operator
    // (not read as a request either, though it names the subscribe address's sender).
    listdb::exec(db.handle(), "DELETE FROM mailist");
    // The list table was emptied just before this, so the empty-entries check shows that the
    // reused token added nothing. The body "subscribe" from bo is not taken as a new request.
    auto again = classify("confirm " + token, {"subscribe"}, "bo@example.net");
    EXPECT_FALSE(again.handled);
    EXPECT_EQ(again.outcome, Outcome::NotHandled);
    EXPECT_TRUE(again.addresses.empty());
    // The explanation lists each check with its result. Here confirmation=yes together with
    // NotHandled shows the message was recognised as a confirmation reply and then taken no
    // further.
    EXPECT_EQ(again.explanation(), "auto-reply=off,delivery-warning=off,web-form=off,bounce=off,"
                                   "list-mail=no,confirmation=yes");
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(logMessages().back(), "Unknown confirmation token in a message from bo@example.net");
}

TEST_F(ConfirmTest, OwnAddressActsAtOnceUnlessEveryRequestIsConfirmed) {
    auto r = classify("subscribe", {}, "ann@example.com");
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    EXPECT_TRUE(sent.empty());
    // The address differs from the sender only in letter case and still counts as the sender's
    // own, so the removal happens without a note.
    r = classify("unsubscribe ANN@example.com", {}, "ann@example.com");
    EXPECT_EQ(r.outcome, Outcome::Unsubscribe);

    settings.ConfirmRequests = 2;
    r = classify("subscribe", {}, "ann@example.com");
    // With 2, even the sender's own subscribe waits for confirmation.
    EXPECT_EQ(r.outcome, Outcome::ConfirmRequested);
    EXPECT_TRUE(entries().empty());

    settings.ConfirmRequests = 0;
    // With 0, a request for someone else's address is carried out at once.
    r = classify("subscribe bo@example.net", {}, "ann@example.com");
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    EXPECT_EQ(items(), V{"bo@example.net"});
}

TEST_F(ConfirmTest, RemovalAndChangeAskTheAddressThatWouldChange) {
    seed("victim@example.com", "Default");
    // The note goes to the address that would be removed, not to the sender who asked.
    auto r = classify("unsubscribe victim@example.com", {}, "thief@example.com");
    EXPECT_EQ(r.outcome, Outcome::ConfirmRequested);
    r = classify("change victim@example.com thief@example.com", {}, "thief@example.com");
    EXPECT_EQ(r.outcome, Outcome::ConfirmRequested);
    EXPECT_EQ(r.addresses, V{"victim@example.com"});
    EXPECT_EQ(items(), V{"victim@example.com"});
    ASSERT_EQ(sent.size(), 2u);
    for (const auto &n : sent) {
        EXPECT_EQ(n.to, "victim@example.com");
        // Both notes, the change as well as the removal, carry the leave address as reply-to.
        EXPECT_EQ(n.replyTo, "leave@list.example");
    }
    EXPECT_NE(sent[1].body.find("Change the e-mail address, victim@example.com, to thief@example.com."),
              std::string::npos);

    // The victim confirms the change (not the removal): the address moves.
    auto c = classify("", {"confirm " + tokenOf(sent[1])}, "victim@example.com");
    // Only the change's token is used. Of the two pending rows, the removal's remains, so the
    // count below is 1.
    EXPECT_EQ(c.outcome, Outcome::Confirmed);
    // The address that was replaced comes first, then the new one.
    EXPECT_EQ(c.addresses, (V{"victim@example.com", "thief@example.com"}));
    EXPECT_EQ(items(), V{"thief@example.com"});
    EXPECT_EQ(pending->count(), 1);
}

TEST_F(ConfirmTest, ExpiredTokensAreRefused) {
    settings.ConfirmExpiryDays = 7;
    classify("subscribe bo@example.net", {}, "ann@example.com");
    classify("subscribe cy@example.org", {}, "ann@example.com");
    // 7 * 86400 seconds is exactly the 7 expiry days. bo's token is accepted at that moment, so
    // the limit itself still counts as in time.
    clock += 7 * 86400; // still within the time
    EXPECT_EQ(classify("confirm " + tokenOf(sent[0]), {}).addresses, V{"bo@example.net"});
    // One second past the limit, cy's token is refused and logged with its request text, and cy is
    // not added.
    clock += 1;
    auto r = classify("confirm " + tokenOf(sent[1]), {}, "cy@example.org");
    EXPECT_FALSE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::NotHandled);
    EXPECT_TRUE(r.addresses.empty());
    EXPECT_EQ(items(), V{"bo@example.net"});
    EXPECT_EQ(logMessages().back(), "Expired confirmation token in a message from cy@example.org for the "
                                    "request: Add the e-mail address, cy@example.org, to our Mailing list.");
}

TEST_F(ConfirmTest, WebFormsGetDoubleOptIn) {
    settings.ProcessWebForms = true;
    auto r = classify("Web Form Submission", {"Email: ann@example.com", "Surname: Lee", "Group: news"},
                      "ann@example.com");
    EXPECT_EQ(r.outcome, Outcome::ConfirmRequested);
    EXPECT_TRUE(entries().empty());
    auto c = classify("Re: " + sent.at(0).subject, {}, "ann@example.com");
    EXPECT_EQ(c.outcome, Outcome::Confirmed);
    EXPECT_EQ(entries(), V{"ann@example.com|news"});
    EXPECT_EQ(field("ann@example.com", "Surname"), "Lee");
    EXPECT_EQ(field("ann@example.com", "Comments"), "Change enacted by web form sent by ann@example.com");
}

TEST_F(ConfirmTest, AFailedSendKeepsNothingAndLeavesTheMessage) {
    // The fixture's sender now fails. The request is then not kept pending, and the message stays
    // unhandled.
    sendWorks = false;
    auto r = classify("subscribe bo@example.net", {}, "ann@example.com");
    EXPECT_FALSE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::NotHandled);
    EXPECT_EQ(pending->count(), 0);
    EXPECT_EQ(logMessages(), V{"Error sending Confirmation e-mail to bo@example.net"});
}

TEST_F(ConfirmTest, AutomaticRepliesAndBouncesNeverConfirm) {
    settings.RemoveOutofOffice = true;
    settings.FailedMail = true;
    classify("subscribe bo@example.net", {}, "ann@example.com");
    const std::string token = tokenOf(sent.at(0));
    auto m = message("Re: confirm " + token, {}, "bo@example.net");
    // An Auto-Submitted value of auto-replied marks the message as automatic. It is set on a built
    // message that is then passed to processEntry directly.
    m.autoSubmitted = "auto-replied";
    EXPECT_EQ(classifier->processEntry(m).outcome, Outcome::AutoReply);
    // With FailedMail on, a bounce quoting the token is treated as a bounce, and the token inside
    // it is not used.
    EXPECT_EQ(classify("Undeliverable: confirm " + token, {"bo@example.net"}, "mailer@mx.example").outcome,
              Outcome::Bounce);
    // The pending row survives both messages, so bo can still confirm.
    EXPECT_EQ(pending->count(), 1);

    // Even with RemoveOutofOffice off, an automatic reply carries nothing out.
    settings.RemoveOutofOffice = false;
    // The automatic reply is now simply left unhandled, and it still does not confirm.
    EXPECT_EQ(classifier->processEntry(m).outcome, Outcome::NotHandled);
    // An out-of-office subject is refused as a confirmation even without the Auto-Submitted
    // header.
    EXPECT_EQ(classify("Out of Office AutoReply: confirm " + token, {}, "bo@example.net").outcome,
              Outcome::NotHandled);
    EXPECT_EQ(pending->count(), 1);
    EXPECT_TRUE(entries().empty());
}

TEST(ConfirmationToken, FoundAfterTheWordConfirmInTheFirstFourLines) {
    // A token in mixed case; every accepted case expects the lowercase form held in lower.
    const std::string t = "0123456789abcdef0123456789ABCDEF";
    const std::string lower = "0123456789abcdef0123456789abcdef";
    struct {
        std::vector<std::string> lines;
        std::string token;
    } cases[] = {
        {{"confirm " + t}, lower},
        {{"Mailing List Confirmation: confirm " + t}, lower},
        {{"x", "y", "z", "> CONFIRM:\t" + t + "."}, lower},
        {{"x", "y", "z", "w", "confirm " + t}, ""},
        {{"confirmation " + t}, ""},
        {{"confirm" + t}, ""},
        {{"confirm " + t + "0"}, ""},
        {{"confirm " + t.substr(1)}, ""},
        {{"confirm my subscription"}, ""},
    };
    // The word confirm must stand alone: "confirmation" and "confirm" with no gap are refused. A
    // colon and a tab may follow it, and a trailing period is allowed. The token must be exactly
    // 32 characters, and only the first four lines are searched. Each failure prints the case's
    // last line.
    for (const auto &c : cases)
        EXPECT_EQ(incoming::Confirmations::findToken(c.lines), c.token) << c.lines.back();
    // Two tokens made one after the other must differ.
    EXPECT_NE(incoming::newConfirmationToken(), incoming::newConfirmationToken());
}

} // namespace
} // namespace orv::test
