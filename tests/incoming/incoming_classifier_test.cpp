// processEntry over hand-made messages: the order of tests, each outcome with its changes to the
// list, the debug lines, the bounce collection, and the edge cases of classification.
#include "incoming/classify_fixture.h"

#include <cctype>
#include <functional>

namespace orv::test {
namespace {

using incoming::Outcome;
using V = std::vector<std::string>;

// Adds nothing to ClassifyFixture; the TEST_F cases below run on it and are grouped under its
// suite name.
struct ClassifierTest : ClassifyFixture {};

// One message, the settings it meets, and what becomes of it.
struct Case {
    // Turned into the test's name suffix by the generator passed to INSTANTIATE_TEST_SUITE_P, so
    // it must stay unique after punctuation and spaces become underscores.
    const char *name;
    // Applied after the list is seeded and before classify runs; the none helper leaves the
    // fixture's settings untouched.
    std::function<void(core::Settings &)> set;
    std::string subject;
    V body;
    std::string sender, firstRecipient;
    // Checked together with handled: in every case here NotHandled goes with handled false, and
    // every other outcome, AutoReply and DeliveryWarning included, with true.
    Outcome outcome;
    bool handled;
    // Empty when a message is consumed without touching an entry, as with AutoReply and
    // DeliveryWarning.
    V addresses; // acted on
    // Compared in order, so a new entry must be appended after the seeded one.
    V items;     // the list afterwards (seeded with old@example.com)
};

std::vector<Case> outcomeCases() {
    auto none = [](core::Settings &) {};
    // Takes a pointer to one bool member of Settings and returns a setter that captures it, so a
    // case can switch on a single flag such as RemoveOutofOffice.
    auto on = [](bool core::Settings::*flag) { return [flag](core::Settings &s) { s.*flag = true; }; };
    auto toAdd = [](core::Settings &s) { s.AddAddress = "join@list.example"; };
    auto toRemove = [](core::Settings &s) { s.RemoveAddress = "leave@list.example"; };
    const std::string ann = "ann@example.com";
    // Among the subjects, "Re: RE:  Subscribe" shows repeated prefixes and double spaces dropped,
    // while "FW: subscribe" stays unrecognised because FW: is not stripped and the line no longer
    // starts with a request word.
    return {
        {"subscribe",
         none,
         "subscribe",
         {},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"re prefix",
         none,
         "Re: RE:  Subscribe",
         {},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"unsubscribe named address all",
         none,
         "unsubscribe old@example.com all",
         {},
         ann,
         "",
         Outcome::Unsubscribe,
         true,
         {"old@example.com"},
         {}},
        {"change",
         none,
         "change old@example.com new@example.com",
         {},
         ann,
         "",
         Outcome::Change,
         true,
         {"old@example.com", "new@example.com"},
         {"new@example.com"}},
        {"change with one address is no request",
         none,
         "CHANGE old@example.com",
         {},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        {"change with one address sent to AddAddress",
         toAdd,
         "CHANGE old@example.com",
         {},
         ann,
         "List <join@list.example>",
         Outcome::Subscribe,
         true,
         {"old@example.com"},
         {"old@example.com"}},
        {"nothing recognised",
         none,
         "Hello there",
         {"how are you"},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        {"request without an address",
         [](core::Settings &s) { s.allowfromaddressasentry = false; },
         "subscribe",
         {},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        {"out of office off: the body unsubscribes",
         none,
         "Out of Office AutoReply: away",
         {"unsubscribe"},
         "old@example.com",
         "",
         Outcome::Unsubscribe,
         true,
         {"old@example.com"},
         {}},
        {"out of office on",
         on(&core::Settings::RemoveOutofOffice),
         "Out of Office AutoReply: away",
         {"unsubscribe"},
         "old@example.com",
         "",
         Outcome::AutoReply,
         true,
         {},
         {"old@example.com"}},
        {"delivery warning",
         on(&core::Settings::DeleteDeliveryWarnings),
         "Warning: could not send message",
         {"subscribe"},
         ann,
         "",
         Outcome::DeliveryWarning,
         true,
         {},
         {"old@example.com"}},
        {"delivery warning off",
         none,
         "Delivery has been delayed",
         {"subscribe"},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"failure notice with FailedMail off, not to a list address",
         none,
         "Delivery Status Notification (Failure)",
         {},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        {"failure notice with FailedMail off, sent to RemoveAddress",
         toRemove,
         "Delivery Status Notification (Failure)",
         {},
         "old@example.com",
         "leave@list.example",
         Outcome::Unsubscribe,
         true,
         {"old@example.com"},
         {}},
        {"empty line sent to AddAddress",
         toAdd,
         "",
         {""},
         ann,
         "join@list.example",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"join then an address on the next line",
         none,
         "join",
         {"new@example.com"},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"only the subject with an empty subject",
         on(&core::Settings::OnlyScanSubject),
         "",
         {"hello", "subscribe"},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        {"only the subject: the first body line",
         on(&core::Settings::OnlyScanSubject),
         "",
         {"subscribe", "hello"},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"fifth line is not read",
         none,
         "hello",
         {"a", "b", "c", "subscribe"},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
        // The kept "RE:" is a skipped word of the line.
        {"fwd keeps a later re",
         none,
         "FWD: RE: subscribe",
         {},
         ann,
         "",
         Outcome::Subscribe,
         true,
         {ann},
         {"old@example.com", ann}},
        {"fw is no prefix",
         none,
         "FW: subscribe",
         {},
         ann,
         "",
         Outcome::NotHandled,
         false,
         {},
         {"old@example.com"}},
    };
}

// Combines the fixture with a Case parameter, so each row of outcomeCases runs as its own test.
struct OutcomeTable : ClassifyFixture, ::testing::WithParamInterface<Case> {};

TEST_P(OutcomeTable, DecisionAndChanges) {
    const Case &c = GetParam();
    // Seeding comes before c.set so a case's settings cannot change how the starting entry is
    // stored.
    seed("old@example.com", "Default");
    c.set(settings);
    auto r = classify(c.subject, c.body, c.sender, c.firstRecipient);
    // Compares the outcomes' names as strings, so a failure prints readable names rather than enum
    // values.
    EXPECT_EQ(incoming::outcomeName(r.outcome), std::string(incoming::outcomeName(c.outcome)));
    EXPECT_EQ(r.handled, c.handled);
    EXPECT_EQ(r.addresses, c.addresses);
    EXPECT_EQ(items(), c.items);
}

// Replaces each non-alphanumeric character with an underscore, since test names may hold only
// letters, digits and underscores: "re prefix" becomes re_prefix. The cast to unsigned char keeps
// isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Messages, OutcomeTable, ::testing::ValuesIn(outcomeCases()), [](const auto &info) {
    std::string n;
    for (char ch : std::string(info.param.name))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

// Debug logging is switched on before the first message so both ProcessEntry lines are captured,
// and SubAcknowledgement makes the subscribe queue exactly one acknowledgement in acks.
TEST_F(ClassifierTest, RequestsCarryTheirArgumentsAndDebugLines) {
    logs.setDebugLogging(true);
    settings.SubAcknowledgement = true;
    auto r = classify("subscribe", {}, "ann@example.com");
    ASSERT_TRUE(r.handled);
    // The Name and Comments fields are filled in for the new entry, the comment naming the sender
    // whose mail made the change.
    EXPECT_EQ(field("ann@example.com", "Name"), "Ann Lee");
    EXPECT_EQ(field("ann@example.com", "Comments"), "Change enacted by e-mail sent by ann@example.com");
    EXPECT_EQ(acks.size(), 1u);
    classify("unsubscribe", {}, "ann@example.com");
    // debugLines gathers the lines of both calls in order, one per request processed.
    EXPECT_EQ(debugLines(), (V{"DEBUG: [ProcessEntry] AddRecord", "DEBUG: [ProcessEntry] RemoveRecord"}));
}

// message builds the message without classifying it, so the test can inspect the fields
// processEntry writes back into m.
TEST_F(ClassifierTest, AnAddressInTheLineReplacesThePrefilledSenderAndName) {
    auto m = message("subscribe bo@example.net sales", {});
    auto r = classifier->processEntry(m);
    EXPECT_EQ(r.addresses, V{"bo@example.net"});
    // The prefilled name belonged to the sender, so it is cleared once the line names another
    // address.
    EXPECT_EQ(m.edtname, "");
    EXPECT_EQ(m.edtcategory, "sales");
    // entries lists each entry as address|group.
    EXPECT_EQ(entries(), V{"bo@example.net|sales"});
}

// Bounces: every address of every line, duplicates included, one statistics record per message.
struct BounceRule : ClassifyFixture, ::testing::WithParamInterface<bool> {};

TEST_P(BounceRule, CollectsEveryAddressInOrder) {
    const bool smart = GetParam();
    {
        logs.setDebugLogging(true);
        settings.FailedMail = true;
        settings.SmartBounces = smart;
        seed("gone@example.com", "Default");
        seed("ann@example.com", "Default");
        auto r = classify("Undeliverable: Delivery has failed",
                          {"To: <gone@example.com>", "gone@example.com again, from ann@example.com: 550",
                           "x@" + std::string(60, 'a') + ".com", "@lead ann@example.com"},
                          "postmaster@mx.example");
        EXPECT_EQ(r.outcome, Outcome::Bounce);
        // Read by structure each address is bounced once, and only where the text names it failed
        // (not the sender after "from").
        EXPECT_EQ(r.addresses, smart ? (V{"gone@example.com"})
                                     : (V{"gone@example.com", "gone@example.com", "ann@example.com"}));
        // The rule that decided is reported: "phrase" for the plain rule, "fallback" when the
        // structural reader decides.
        EXPECT_EQ(r.rule, smart ? "fallback" : "phrase");
        // A single statistics record for the message, however many addresses it bounced.
        EXPECT_EQ(bounceDays(), 1);
        EXPECT_EQ(field("gone@example.com", "Bounces"), "1");
        EXPECT_EQ(field("ann@example.com", "Bounces"), smart ? "0" : "1");
        EXPECT_EQ(debugLines(), V{"DEBUG: [ProcessEntry] Process Bounce"});
        // One change-log line per address bounced, in order, duplicates included.
        std::vector<std::string> updates;
        for (const auto &line : logMessages())
            if (line.rfind("Update Undeliverable ", 0) == 0)
                updates.push_back(line.substr(21, line.find(" -> ") - 21));
        // The change log must match the reported addresses exactly, duplicates and order included.
        EXPECT_EQ(updates, r.addresses);
    }
}
// Bool yields false then true, giving the plain and smart instances.
INSTANTIATE_TEST_SUITE_P(PlainAndSmart, BounceRule, ::testing::Bool());

// The sender name alone marks a bounce, but only while the Failed phrases are not empty and only
// with this exact letter case.
TEST_F(ClassifierTest, RemoteMailDeliverySystemIsABounceOnlyWithPhrases) {
    settings.FailedMail = true;
    auto r = classify("anything", {"subscribe gone@example.com"}, "Remote Mail Delivery System");
    EXPECT_EQ(r.outcome, Outcome::Bounce);
    EXPECT_TRUE(r.addresses.empty()); // read by structure, the text names no failed recipient
    settings.Failed.clear();
    // With no phrases the same message is read as an ordinary request, so the body's subscribe
    // decides.
    r = classify("anything", {"subscribe gone@example.com"}, "Remote Mail Delivery System");
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    settings.Failed = {"Returned mail"};
    // The body "x" holds no request and the lower-case sender is not recognised, so nothing
    // handles the message.
    r = classify("anything", {"x"}, "remote mail delivery system"); // letter case counts
    EXPECT_EQ(r.outcome, Outcome::NotHandled);
}

// The failure phrases are looked for anywhere in line 0, ASCII letter case ignored.
TEST_F(ClassifierTest, FailurePhrasesMatchAnywhereInLineZero) {
    settings.FailedMail = true;
    settings.SmartBounces = false;
    // The empty entry in Failed matches nothing here, as the false cases, the empty subject among
    // them, show.
    settings.Failed = {"", "Returned mail", "mail ERROR"};
    struct {
        const char *subject;
        bool bounce;
    } cases[] = {{"Returned mail: see transcript", true},
                 {"RETURNED MAIL", true},
                 {"Fw: returned Mail for you", true},
                 {"xMail errorx", true},
                 {"Returned mai", false},
                 {"Returned  mail", false},
                 {"R\xc3\xa9turned mail error", true}, // the second phrase after a non-ASCII letter
                 {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject);
        // The body address and an ordinary sender leave the subject's phrase as the only thing
        // that can make a bounce.
        auto r = classify(c.subject, {"gone@example.com"}, "someone@example.org");
        EXPECT_EQ(r.outcome == Outcome::Bounce, c.bounce);
    }
}

// Auto-Submitted counts as automatic unless it says "no", and text after a semicolon or in
// parentheses does not matter. X-Autoreply "yes" and Precedence "auto_reply" count as automatic;
// Precedence "bulk" and empty headers do not.
TEST_F(ClassifierTest, AutomaticReplyHeaders) {
    settings.RemoveOutofOffice = true;
    seed("old@example.com", "Default");
    struct {
        const char *autoSubmitted, *xAutoreply, *precedence;
        bool automatic;
    } cases[] = {{"auto-replied", "", "", true}, {"auto-generated; x=1", "", "", true},
                 {"No", "", "", false},          {"no (comment)", "", "", false},
                 {"", "yes", "", true},          {"", "", "auto_reply", true},
                 {"", "", "bulk", false},        {"", "", "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.autoSubmitted) + "|" + c.xAutoreply + "|" + c.precedence);
        auto m = message("On holiday", {"unsubscribe old@example.com"}, "old@example.com");
        m.autoSubmitted = c.autoSubmitted;
        m.xAutoreply = c.xAutoreply;
        m.precedence = c.precedence;
        settings.ConfirmRequests = 0;
        auto r = classifier->processEntry(m);
        EXPECT_EQ(r.outcome == Outcome::AutoReply, c.automatic);
        // A non-automatic case removed the entry, so it is seeded again before the next case.
        if (!c.automatic)
            seed("old@example.com", "Default");
    }
    // With RemoveOutofOffice off the headers change nothing.
    settings.RemoveOutofOffice = false;
    auto m = message("On holiday", {"unsubscribe"}, "old@example.com");
    m.autoSubmitted = "auto-replied";
    // With RemoveOutofOffice off the Auto-Submitted header is not consulted and the body's
    // unsubscribe acts.
    EXPECT_EQ(classifier->processEntry(m).outcome, Outcome::Unsubscribe);
}

// ParseRequestLine returns the line's verdict and writes chkdoadd, edtemail and edtcategory into
// the message. oldA and newA are filled only for Change. In "remove subscribe" the first keyword
// decides and the later "subscribe" becomes the group. A line without a keyword is accepted only
// when sent to AddAddress or RemoveAddress.
TEST_F(ClassifierTest, ParseRequestLineExamples) {
    settings.AddAddress = "join@list.example";
    settings.RemoveAddress = "leave@list.example";
    struct {
        const char *line, *firstRecipient;
        incoming::LineRequest result;
        bool add;
        const char *email, *category;
    } cases[] = {
        {"subscribe", "", incoming::LineRequest::Request, true, "ann@example.com", ""},
        {"Subscribe me to Sales News", "", incoming::LineRequest::Request, true, "ann@example.com",
         "Sales News"},
        {"unsubscribe bo@example.net all", "", incoming::LineRequest::Request, false, "bo@example.net",
         "all"},
        {"remove subscribe", "", incoming::LineRequest::Request, false, "ann@example.com", "subscribe"},
        {"\"join\" sales", "", incoming::LineRequest::Request, true, "ann@example.com", "sales"},
        {"please add me", "", incoming::LineRequest::Rejected, true, "ann@example.com", ""},
        // "add" and "sales" are joined into one word, which names no group, so it is dropped.
        {"please add me sales bo@example.net", "join@list.example", incoming::LineRequest::Request, true,
         "bo@example.net", ""},
        {"please bo@example.net sales", "join@list.example", incoming::LineRequest::Request, true,
         "bo@example.net", "sales"},
        {"whatever", "Leave <leave@list.example>", incoming::LineRequest::Request, false, "ann@example.com",
         ""},
        {"", "leave@list.example", incoming::LineRequest::Request, false, "ann@example.com", ""},
        {"", "", incoming::LineRequest::Rejected, true, "ann@example.com", ""},
        {"modify a@b.co c@d.co", "", incoming::LineRequest::Change, true, "ann@example.com", ""},
        {"modify a@b.co nothing", "", incoming::LineRequest::Rejected, true, "ann@example.com", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        auto m = message("", {}, "ann@example.com", c.firstRecipient);
        std::string oldA, newA;
        EXPECT_EQ(classifier->ParseRequestLine(c.line, m, oldA, newA), c.result);
        // Only the two addresses are checked for Change; "modify" with a non-address second word
        // is Rejected instead.
        if (c.result == incoming::LineRequest::Change) {
            EXPECT_EQ(oldA, "a@b.co");
            EXPECT_EQ(newA, "c@d.co");
            continue;
        }
        EXPECT_EQ(m.chkdoadd, c.add);
        EXPECT_EQ(m.edtemail, c.email);
        EXPECT_EQ(m.edtcategory, c.category);
    }
}

// Re: prefixes and then Fwd: prefixes are stripped in any letter case, with or without a following
// space, along with surrounding spaces. A Re: that follows a Fwd: is kept, as in "Fwd:Re: a"
// giving "Re: a".
TEST_F(ClassifierTest, PreparedSubjects) {
    struct {
        const char *subject, *line0;
    } cases[] = {{"  Re: Subscribe ", "Subscribe"},
                 {"RE:re: Fwd: fwd:join", "join"},
                 {"FWD: RE: x", "RE: x"},
                 {"FW: subscribe", "FW: subscribe"},
                 {"RE:", ""},
                 {"Fwd:Re: a", "Re: a"}};
    for (const auto &c : cases)
        EXPECT_EQ(incoming::Classifier::prepareSubject(c.subject), c.line0) << c.subject;
    EXPECT_EQ(incoming::Classifier::prepareLines("", {"a", "b"}), (V{"a", "b"}));
    EXPECT_EQ(incoming::Classifier::prepareLines("RE:", {"a"}), (V{"", "a"}));
}

} // namespace
} // namespace orv::test

namespace orv::test {
namespace {

// The classifier's use of the bounce reader's finding, with a reader that reports what a test says.
struct SmartBounceTest : ClassifyFixture {
    incoming::BounceFinding next;
    // Counts reader calls, so tests can check the reader is asked exactly once or not at all.
    int reads = 0;
    // The input of the most recent call, kept for checks after classify returns.
    incoming::BounceInput seen;
    // Checked inside the reader on every call; tests update it whenever they change the address
    // settings.
    V own{"join@list.example"}; // the list's own addresses the reader must be given
    void SetUp() override {
        ClassifyFixture::SetUp();
        settings.SmartBounces = true;
        settings.FailedMail = true;
        settings.AddAddress = "join@list.example";
        // Replaces the fixture's classifier with one whose reader lambda captures this, recording
        // each call and returning next.
        classifier = std::make_unique<incoming::Classifier>(incoming::ClassifierServices{
            settings, logs, *ops, stats, confirmations.get(),
            [this](const incoming::BounceInput &in, const incoming::BounceContext &context) {
                ++reads;
                seen = in;
                EXPECT_EQ(context.ownAddresses, own);
                return next;
            }});
        seed("gone@example.com", "news");
        seed("gone@example.com", "sales");
        seed("ann@example.com", "news");
    }
};

// The list's own addresses follow the settings from one message to the next.
TEST_F(SmartBounceTest, TheListsOwnAddressesFollowTheSettings) {
    next = {incoming::BounceKind::None, {}, "none"};
    // Asserts that each message makes exactly one reader call.
    auto read = [&] {
        int before = reads;
        classify("Undelivered Mail Returned to Sender", {"nothing"}, "mailer-daemon@mx.example");
        EXPECT_EQ(reads, before + 1);
    };
    read();
    settings.RemoveAddress = "Leave <leave@list.example>";
    // The display-name form is reduced to its bare address and follows AddAddress in the list.
    own = {"join@list.example", "leave@list.example"};
    read();
    settings.AddAddress.clear();
    settings.SMTPEmail = "news@list.example";
    // With AddAddress cleared, SMTPEmail joins after RemoveAddress.
    own = {"leave@list.example", "news@list.example"};
    read();
    // A second message with unchanged settings must give the same list again, with nothing carried
    // over.
    read();
}

TEST_F(SmartBounceTest, FailedRecipientsAreTheFindingsOnly) {
    next = {incoming::BounceKind::Failed, {"gone@example.com"}, "DSN"};
    auto r = classify("Undelivered Mail Returned to Sender", {"<gone@example.com>", "from ann@example.com"},
                      "mailer-daemon@mx.example");
    EXPECT_EQ(r.outcome, Outcome::Bounce);
    EXPECT_EQ(r.addresses, V{"gone@example.com"});
    EXPECT_EQ(r.rule, "DSN");
    EXPECT_EQ(field("ann@example.com", "Bounces"), "0");
    EXPECT_EQ(bounceDays(), 1);
    EXPECT_EQ(reads, 1);
    // The reader was given the plain rule's view: a failure phrase applies, every address collected.
    EXPECT_TRUE(seen.phraseApplies);
    EXPECT_EQ(seen.collected, (V{"gone@example.com", "ann@example.com"}));
    EXPECT_EQ(seen.sender, "mailer-daemon@mx.example");
}

TEST_F(SmartBounceTest, NoneMeansNoBounceEvenWhenAPhraseApplies) {
    // A default finding produces no bounce, so the body's unsubscribe decides and no bounce day is
    // recorded.
    next = {};
    auto r = classify("Delivery has failed", {"unsubscribe"}, "ann@example.com");
    EXPECT_EQ(r.outcome, Outcome::Unsubscribe);
    EXPECT_EQ(bounceDays(), 0);
}

TEST_F(SmartBounceTest, DelayedIsADeliveryWarningReadOnce) {
    settings.DeleteDeliveryWarnings = true;
    next = {incoming::BounceKind::Delayed, {"gone@example.com"}, "DSN"};
    auto r =
        classify("Delivery Status Notification (Delay)", {"gone@example.com"}, "mailer-daemon@mx.example");
    EXPECT_EQ(r.outcome, Outcome::DeliveryWarning);
    EXPECT_EQ(r.rule, "DSN");
    EXPECT_EQ(reads, 1);
    // Without DeleteDeliveryWarnings a delayed report is no bounce either: the reader is asked once.
    settings.DeleteDeliveryWarnings = false;
    r = classify("Delivery Status Notification (Delay)", {"gone@example.com"}, "mailer-daemon@mx.example");
    EXPECT_EQ(r.outcome, Outcome::NotHandled);
    // The reader is consulted once more, but the delayed report then becomes neither a warning nor
    // a bounce.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(bounceDays(), 0);
}

// A Complaint removes the address from both its groups, leaves ann's entry, and sends no
// acknowledgement despite UnsubAcknowledgement.
TEST_F(SmartBounceTest, AComplaintRemovesFromEveryGroupWithoutAcknowledgement) {
    settings.UnsubAcknowledgement = true;
    next = {incoming::BounceKind::Complaint, {"gone@example.com"}, "ARF"};
    auto r = classify("Abuse report", {"feedback"}, "fbl@isp.example");
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.addresses, V{"gone@example.com"});
    EXPECT_EQ(entries(), V{"ann@example.com|news"});
    EXPECT_TRUE(acks.empty());
}

// With SmartBounces off the reader is never called, so its Delayed finding has no effect and the
// plain phrase rule makes the bounce.
TEST_F(SmartBounceTest, OffMeansThePlainRuleAndNoReader) {
    settings.SmartBounces = false;
    settings.DeleteDeliveryWarnings = true;
    next = {incoming::BounceKind::Delayed, {}, "DSN"};
    auto r = classify("Delivery has failed", {"gone@example.com"}, "mailer-daemon@mx.example");
    EXPECT_EQ(r.outcome, Outcome::Bounce);
    EXPECT_EQ(r.rule, "phrase");
    EXPECT_EQ(reads, 0);
}

} // namespace
} // namespace orv::test
