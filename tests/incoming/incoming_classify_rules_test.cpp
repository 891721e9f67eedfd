// The classifier's rule table: each rule's verdict in the explanation, a failing rule recorded and
// passed over, mail from lists that is no request of its sender, and the groups a message may name.
#include "incoming/classify_fixture.h"
#include "incoming/reader/message_reader.h"

#include <algorithm>
#include <stdexcept>

namespace orv::test {
namespace {

using incoming::Outcome;
using V = std::vector<std::string>;

struct ClassifyRulesTest : ClassifyFixture {
    void SetUp() override {
        ClassifyFixture::SetUp();
        settings.Failed = {"Undeliverable"};
    }
    // A message read from its bytes, as a scan reads it.
    incoming::CurrentMessage read(const std::string &headers, const std::string &body) {
        const std::string bytes = headers + "Date: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\n" + body;
        return incoming::currentMessageOf(incoming::readMessage(bytes, settings.SenderAddressMethod),
                                          settings);
    }
};

TEST_F(ClassifyRulesTest, EveryOutcomeExplainsTheRulesTriedInOrder) {
    const std::string off = "auto-reply=off,delivery-warning=off,web-form=off,";
    EXPECT_EQ(classify("subscribe", {}).explanation(),
              off + "bounce=off,list-mail=no,confirmation=no,request=yes");
    EXPECT_EQ(classify("Hello", {"How are you?"}).explanation(),
              off + "bounce=off,list-mail=no,confirmation=no,request=no");

    settings.RemoveOutofOffice = settings.DeleteDeliveryWarnings = settings.ProcessWebForms = true;
    settings.FailedMail = true;
    settings.SmartBounces = false;
    EXPECT_EQ(classify("Out of Office AutoReply", {"unsubscribe"}).explanation(), "auto-reply=yes");
    EXPECT_EQ(classify("Delivery has been delayed", {}).explanation(), "auto-reply=no,delivery-warning=yes");
    EXPECT_EQ(classify("Web Form Submission", {"Email: bo@example.net"}).explanation(),
              "auto-reply=no,delivery-warning=no,web-form=yes");
    auto bounce = classify("Undeliverable: news", {"gone@example.com"}, "mailer-daemon@mx.example");
    EXPECT_EQ(bounce.outcome, Outcome::Bounce);
    EXPECT_EQ(bounce.explanation(), "auto-reply=no,delivery-warning=no,web-form=no,bounce=yes");
    EXPECT_EQ(bounce.rule, "phrase");
}

TEST_F(ClassifyRulesTest, AFailingRuleIsLoggedAndTheNextRuleDecides) {
    settings.FailedMail = true;
    settings.DebugLogging = true;
    logs.setDebugLogging(true);
    classifier = std::make_unique<incoming::Classifier>(incoming::ClassifierServices{
        settings, logs, *ops, stats, confirmations.get(),
        [](const incoming::BounceInput &, const incoming::BounceContext &) -> incoming::BounceFinding {
            throw std::runtime_error("the report is broken");
        }});
    auto r = classify("subscribe", {});
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    EXPECT_EQ(items(), V{"ann@example.com"});
    EXPECT_EQ(r.explanation(), "auto-reply=off,delivery-warning=off,web-form=off,bounce=error,list-mail=no,"
                               "confirmation=no,request=yes");
    const V debug = debugLines();
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "DEBUG: [ProcessEntry] bounce rule failed: the report is broken"),
              debug.end());
}

TEST_F(ClassifyRulesTest, MailFromListsIsNoRequestOfItsSender) {
    settings.WrongCategory = 0; // the newsletter's "group" goes to the error list unasked
    const std::string newsletter = "From: News <news@shop.example>\r\nTo: ann@example.com\r\n"
                                   "Subject: Our December news\r\n";
    const std::string body = "Subscribe to our offers on the web site!\r\nBest wishes\r\n";
    // Without list headers its second line reads as a request: the reason for the rule.
    auto plain = read(newsletter, body);
    EXPECT_EQ(classifier->processEntry(plain).outcome, Outcome::Subscribe);

    const char *marks[] = {"List-Unsubscribe: <mailto:leave@shop.example>\r\n",
                           "List-Id: Shop news <news.shop.example>\r\n",
                           "List-Post: <mailto:news@shop.example>\r\n",
                           "Mailing-List: contact news-help@shop.example\r\n",
                           "Precedence: bulk\r\n",
                           "Precedence: List\r\n",
                           "Return-Path: <owner-news@shop.example>\r\n",
                           "Return-Path: <news-bounces+ann=example.com@shop.example>\r\n",
                           "Return-Path: <news-return-12-ann=example.com@shop.example>\r\n"};
    for (const char *mark : marks) {
        SCOPED_TRACE(mark);
        auto m = read(mark + newsletter, body);
        auto r = classifier->processEntry(m);
        EXPECT_FALSE(r.handled);
        EXPECT_EQ(r.outcome, Outcome::NotHandled);
        EXPECT_EQ(r.explanation(),
                  "auto-reply=off,delivery-warning=off,web-form=off,bounce=off,list-mail=yes");
    }
    auto fromManager = read("From: LISTSERV@lists.example\r\nSubject: subscribe\r\n", "");
    EXPECT_EQ(classifier->processEntry(fromManager).outcome, Outcome::NotHandled);
    EXPECT_TRUE(items().empty());

    // Its automatic replies and bounces are still read as such; a form it quotes is no form.
    settings.RemoveOutofOffice = settings.FailedMail = settings.ProcessWebForms = true;
    settings.SmartBounces = false;
    seed("gone@example.com", "news");
    auto reply = read("List-Id: <news.shop.example>\r\nAuto-Submitted: auto-replied\r\n" + newsletter, body);
    EXPECT_EQ(classifier->processEntry(reply).outcome, Outcome::AutoReply);
    auto bounce = read("List-Id: <news.shop.example>\r\nFrom: MAILER-DAEMON@mx.example\r\n"
                       "Subject: Undeliverable: news\r\n",
                       "gone@example.com\r\n");
    auto b = classifier->processEntry(bounce);
    EXPECT_EQ(b.outcome, Outcome::Bounce);
    EXPECT_EQ(b.addresses, V{"gone@example.com"});
    auto form = read("List-Id: <news.shop.example>\r\nFrom: news@shop.example\r\n"
                     "Subject: Web Form Submission\r\n",
                     "Email: bo@example.net\r\n");
    auto f = classifier->processEntry(form);
    EXPECT_EQ(f.outcome, Outcome::NotHandled);
    EXPECT_EQ(f.explanation(), "auto-reply=no,delivery-warning=off,web-form=no,bounce=no,list-mail=yes");
    EXPECT_EQ(items(), V{"gone@example.com"});
}

TEST_F(ClassifyRulesTest, AnUnknownGroupNamedByMailIsAskedOnlyOfAPerson) {
    // Nobody to ask: the request goes to the error list, as with WrongCategory 0, and nothing stops.
    op.answersInPerson = false;
    auto r = classify("subscribe newgroup", {});
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(fileLines("Errors.txt"), V{"ADD ann@example.com newgroup"});
    EXPECT_EQ(settings.Cats, (V{"Default", "news", "sales", "staff"}));
    // The operator's own requests are still asked about.
    op.expectChooseGroup("An entry being added to your database specifies an unsupported Group Name",
                         std::nullopt, true);
    EXPECT_EQ(add("bo@example.net", "othergroup"), listdb::result::kInvalidGroup);

    // A person is asked.
    op.answersInPerson = true;
    op.expectChooseGroup("An entry being added to your database specifies an unsupported Group Name",
                         std::string("newgroup"), true);
    classify("subscribe newgroup", {});
    EXPECT_EQ(items(), V{"ann@example.com"});
    EXPECT_EQ(settings.Cats, (V{"Default", "newgroup", "news", "sales", "staff"}));
}

TEST_F(ClassifyRulesTest, GroupsNamedByMailAreLimited) {
    const std::string fifty(50, 'g');
    // 49 letters and one two-byte character are 50 characters.
    const std::string fiftyWide = std::string(49, 'g') + "\xC3\xA9";
    const std::string longer = fifty + "x";
    settings.Cats.push_back(longer); // even a listed group is refused from mail when too long
    // Too long: refused unasked, logged shortened.
    auto r = classify("subscribe " + longer + "more", {});
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    r = classify("subscribe " + longer, {});
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(fileLines("Errors.txt"),
              (V{"ADD ann@example.com " + fifty + "...", "ADD ann@example.com " + fifty + "..."}));
    EXPECT_NE(logMessages().back().find("ADD ann@example.com " + fifty + "...  ("), std::string::npos);
    // A group list: each name is checked.
    classify("subscribe news," + longer, {});
    EXPECT_EQ(items(), V{"ann@example.com"});
    // Fifty characters pass to the usual question.
    op.expectChooseGroup("An entry being added to your database specifies an unsupported Group Name",
                         std::nullopt, true);
    classify("subscribe " + fiftyWide, {}, "bo@example.net");
    // The operator's own requests may name long groups.
    EXPECT_EQ(add("cy@example.org", longer), listdb::result::kEntered);

    // A request to confirm is not mailed out for a group that would be refused.
    settings.ConfirmRequests = 2;
    sent.clear();
    r = classify("subscribe " + longer + "y", {});
    EXPECT_EQ(r.outcome, Outcome::Subscribe);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(pending->count(), 0);
}

} // namespace
} // namespace orv::test
