// The bounce reader at its edges: reports with thousands of recipients, deep nesting, messages that
// could not be parsed, and the fallback's filter line by line.
#include "bounce_input.h"

#include "incoming/bounce/bounce_text.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using incoming::BounceFinding;
using incoming::BounceKind;
using incoming::readBounce;

const char *reportHead =
    "Return-Path: <>\n"
    "From: Mail Delivery System <MAILER-DAEMON@mx.example.com>\n"
    "Subject: Undelivered Mail Returned to Sender\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/report; report-type=delivery-status; boundary=\"B\"\n\n"
    "--B\nContent-Type: text/plain\n\nNotice.\n\n"
    "--B\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.com\n\n";

TEST(BounceLimits, ReportWithThousandsOfRecipientsNamesEachOnceInOrder) {
    std::string message = reportHead;
    for (int i = 0; i < 5000; ++i)
        message += "Final-Recipient: rfc822; member" + std::to_string(i) +
                   "@example.com\nAction: " + (i % 2 ? "failed" : "delayed") + "\nStatus: 5.1.1\n\n";
    message += "Final-Recipient: rfc822; member1@EXAMPLE.com\nAction: failed\n\n--B--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    ASSERT_EQ(found.kind, BounceKind::Failed);
    ASSERT_EQ(found.recipients.size(), 2500u); // the delayed half is not failed; the repeat is dropped
    EXPECT_EQ(found.recipients.front(), "member1@example.com");
    EXPECT_EQ(found.recipients.back(), "member4999@example.com");
}

TEST(BounceLimits, NoticeWithThousandsOfRecipientsIsReadByItsFormat) {
    std::string message = "From: MAILER-DAEMON@mail.example.org\nSubject: failure notice\n\n"
                          "I'm afraid I wasn't able to deliver your message to the following addresses.\n\n";
    for (int i = 0; i < 3000; ++i)
        message += "<user" + std::to_string(i) + "@example.org>:\nSorry, no mailbox here by that name.\n\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_EQ(found.recipients.size(), 3000u);
    EXPECT_EQ(found.rule, "qmail");
}

TEST(BounceLimits, DeeplyNestedPartsAndMessagesAreWalkedWithinBounds) {
    for (const bool asMessages : {false, true}) {
        std::string message = "From: MAILER-DAEMON@mx.example.com\nSubject: Undelivered\nMIME-Version: 1.0\n";
        const int depth = 400;
        for (int i = 0; i < depth; ++i)
            message += asMessages ? "Content-Type: message/rfc822\n\nMIME-Version: 1.0\n"
                                  : "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                                        "\"\n\n--b" + std::to_string(i) + "\n";
        message += "Content-Type: message/delivery-status\n\nFinal-Recipient: rfc822; deep@example.com\n"
                   "Action: failed\n";
        ParsedBounce parsed = parseBounce(message);
        BounceFinding found = readBounce(parsed.input, fixtureContext());
        // a report buried that deep (or inside a returned message) is not this message's own report
        EXPECT_NE(found.rule.rfind("DSN", 0), 0u) << asMessages;
    }
}

TEST(BounceLimits, UnparsedMessageIsReadFromItsLines) {
    incoming::BounceInput input;
    input.sender = "MAILER-DAEMON@relay.example.net";
    input.lines = {"Undelivered Mail Returned to Sender",
                   "This is the Postfix program at host relay.example.net.", "",
                   "<gone@example.net>: unknown user"};
    input.collected = {"gone@example.net"};
    BounceFinding found = readBounce(input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_EQ(found.recipients, std::vector<std::string>{"gone@example.net"});
    EXPECT_EQ(found.rule, "Postfix");
}

TEST(BounceLimits, ReportFieldsInEitherOrderAndRunTogether) {
    std::string message =
        std::string(reportHead) +
        "Final-Recipient: rfc822; real@example.net\nOriginal-Recipient: rfc822;alias@example.com\n"
        "Action: failed\nFinal-Recipient: rfc822; second@example.net\nAction: failed\n\n--B--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_EQ(found.recipients, (std::vector<std::string>{"real@example.net", "second@example.net"}));
    EXPECT_EQ(found.rule, "DSN (Final-Recipient)");
}

TEST(BounceLimits, ThePlainRulesSenderNameNeedsNoFailureWording) {
    incoming::BounceInput input;
    input.sender = "Remote Mail Delivery System";
    input.phraseApplies = true;
    input.lines = {"anything", "subscribe gone@example.com"};
    input.collected = {"gone@example.com"};
    BounceFinding found = readBounce(input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_EQ(found.recipients, std::vector<std::string>{"gone@example.com"});
    input.sender = "remote mail delivery system"; // letter case counts, as in the plain rule
    EXPECT_EQ(readBounce(input, fixtureContext()).kind, BounceKind::None);
}

TEST(BounceLimits, ReportOfTheListsOwnAddressBouncesNobody) {
    std::string message = std::string(reportHead) +
                          "Final-Recipient: rfc822; News@Lists.Example.org\nAction: failed\n\n--B--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_TRUE(found.recipients.empty());
}

TEST(BounceLimits, ComplaintWhoseReturnedMessageWentToSeveralNamesNobody) {
    std::string message = "From: fbl@isp.example\nSubject: complaint\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/report; report-type=feedback-report; boundary=\"F\"\n\n"
                          "--F\nContent-Type: message/feedback-report\n\nFeedback-Type: abuse\n\n"
                          "--F\nContent-Type: text/rfc822-headers\n\nFrom: news@lists.example.org\n"
                          "To: one@isp.example, two@isp.example\n\n--F--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Complaint);
    EXPECT_TRUE(found.recipients.empty());
}

// The fallback's filter over hand-made lines: what stays and what is left out.
struct FilterCase {
    const char *what;
    std::vector<std::string> lines;
    std::vector<std::string> kept;
};

TEST(BounceFallbackFilter, LeavesOutSendersThreadsTheListAndMailSystems) {
    const FilterCase cases[] = {
        {"sender lines of the returned message",
         {"From: Editor <editor@example.org>", "Reply-To: reply@example.org", "Sender: sender@example.org",
          "Return-Path: <path@example.org>", "To: member@example.com"},
         {"member@example.com"}},
        {"quoted and indented header lines, folded references",
         {"> From: editor@example.org", "    Message-ID: <1234@host.example.org>",
          "References: <a1@host.example.org>", " <a2@host.example.org>", "In-Reply-To: <a3@host.example.org>",
          "member@example.com: mailbox unavailable"},
         {"member@example.com"}},
        {"an address also named outside those lines stays",
         {"From: editor@example.org", "Failed: editor@example.org"},
         {"editor@example.org"}},
        {"mail systems, the list's own, the bounce's sender",
         {"postmaster@mx.example.com MAILER-DAEMON@mx.example.com double-bounce@mx.example.com",
          "news@lists.example.org bouncer@mx.example.com member@example.com member@example.com"},
         {"member@example.com"}},
        {"a helpdesk named in the text, when the returned message names its recipient",
         {"Delivery failed; ask helpdesk@corp.example.com or see member@example.com",
          "> To: Member <member@example.com>"},
         {"member@example.com"}},
        {"without recipient lines every address left stays",
         {"first@example.com failed", "second@example.net failed"},
         {"first@example.com", "second@example.net"}},
        {"the tail of a VERP return address",
         {"X-Envelope: news-bounces+member=example.com@lists.example.org",
          "member@example.com: no such user"},
         {"member@example.com"}},
        {"a line that only looks like a header after text",
         {"Contact From: x", "member@example.com"},
         {"member@example.com"}},
    };
    for (const auto &c : cases) {
        incoming::BounceInput input;
        input.sender = "bouncer@mx.example.com";
        input.phraseApplies = true;
        input.lines = {"Undeliverable"};
        input.lines.insert(input.lines.end(), c.lines.begin(), c.lines.end());
        for (const auto &line : input.lines)
            for (auto &address : incoming::bounce::addressesIn(line))
                input.collected.push_back(address);
        BounceFinding found = readBounce(input, fixtureContext());
        EXPECT_EQ(found.rule, "fallback") << c.what;
        EXPECT_EQ(found.recipients, c.kept) << c.what;
    }
}

} // namespace
} // namespace orv::test
