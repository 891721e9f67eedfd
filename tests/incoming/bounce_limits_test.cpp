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

// A shared report head: a plain notice part, then a delivery-status part that holds only its
// per-message block. Each caller appends per-recipient blocks and the closing "--B--".
const char *reportHead =
    "Return-Path: <>\n"
    "From: Mail Delivery System <MAILER-DAEMON@mx.example.com>\n"
    "Subject: Undelivered Mail Returned to Sender\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/report; report-type=delivery-status; boundary=\"B\"\n\n"
    "--B\nContent-Type: text/plain\n\nNotice.\n\n"
    "--B\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.com\n\n";

// With i running from 0 to 4999, odd i is failed and even i is delayed. That leaves 2500 failed
// recipients, member1, member3 and so on up to member4999, in report order.
TEST(BounceLimits, ReportWithThousandsOfRecipientsNamesEachOnceInOrder) {
    std::string message = reportHead;
    for (int i = 0; i < 5000; ++i)
        message += "Final-Recipient: rfc822; member" + std::to_string(i) +
                   "@example.com\nAction: " + (i % 2 ? "failed" : "delayed") + "\nStatus: 5.1.1\n\n";
    // The last block repeats member1 with its domain in upper case and no Status line. The count
    // staying at 2500 shows it is matched to the first as a duplicate, so the domain is compared
    // without case.
    message += "Final-Recipient: rfc822; member1@EXAMPLE.com\nAction: failed\n\n--B--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    ASSERT_EQ(found.kind, BounceKind::Failed);
    ASSERT_EQ(found.recipients.size(), 2500u); // the delayed half is not failed; the repeat is dropped
    EXPECT_EQ(found.recipients.front(), "member1@example.com");
    EXPECT_EQ(found.recipients.back(), "member4999@example.com");
}

// A notice without MIME parts, read only through its lines. There are 3000 angle-bracketed
// addresses, each with a reason below it, and the reader names them all under the rule "qmail".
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

// The same 400-level nesting is built twice: first as nested multiparts, then as nested
// message/rfc822 parts. Either way the delivery-status part lies far below the depth of 20 at
// which collectText stops.
TEST(BounceLimits, DeeplyNestedPartsAndMessagesAreWalkedWithinBounds) {
    for (const bool asMessages : {false, true}) {
        std::string message = "From: MAILER-DAEMON@mx.example.com\nSubject: Undelivered\nMIME-Version: 1.0\n";
        const int depth = 400;
        // In the multipart run, each level opens a part of the previous boundary whose content is
        // the next multipart. In the message run, each level is a complete inner message header
        // block.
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

// Built by hand with no parsed message, as for bytes that GMime could not parse. The Postfix
// notice line is enough to pick the rule "Postfix".
TEST(BounceLimits, UnparsedMessageIsReadFromItsLines) {
    incoming::BounceInput input;
    input.sender = "MAILER-DAEMON@relay.example.net";
    input.lines = {"Undelivered Mail Returned to Sender",
                   "This is the Postfix program at host relay.example.net.", "",
                   "<gone@example.net>: unknown user"};
    // Filled in by hand with what addressesIn would find in those lines.
    input.collected = {"gone@example.net"};
    BounceFinding found = readBounce(input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_EQ(found.recipients, std::vector<std::string>{"gone@example.net"});
    EXPECT_EQ(found.rule, "Postfix");
}

// Original-Recipient follows Final-Recipient within one block, and the second block starts
// straight after an Action line with no blank line between. Each Final-Recipient still yields one
// recipient, and the alias is not reported.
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

// One input is changed step by step. The phrase alone makes a Failed finding with nobody named. A
// 550 line beside the address hands the finding to the fallback. A person as sender with no phrase
// is no bounce. A mail-system sender restores the fallback. Removing the 550 line leaves nothing
// to read.
TEST(BounceLimits, AMessageTheFailurePhrasesRecogniseIsABounceOfWhomTheLastResortNames) {
    incoming::BounceInput input;
    input.sender = "Remote Mail Delivery System";
    input.phraseApplies = true;
    input.lines = {"anything", "subscribe gone@example.com"};
    input.collected = {"gone@example.com"};
    BounceFinding found = readBounce(input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    // "subscribe gone@…" names the address without failure wording beside it, so it is not taken
    // as a failed recipient.
    EXPECT_TRUE(found.recipients.empty()); // named, but not as a failed recipient
    EXPECT_EQ(found.rule, "phrase");
    input.lines.push_back("gone@example.com: 550 5.1.1 mailbox unavailable");
    found = readBounce(input, fixtureContext());
    EXPECT_EQ(found.recipients, std::vector<std::string>{"gone@example.com"});
    EXPECT_EQ(found.rule, "fallback");
    input.phraseApplies = false; // a person's message without a failure phrase is no bounce
    input.sender = "someone@example.net";
    EXPECT_EQ(readBounce(input, fixtureContext()).kind, BounceKind::None);
    input.sender = "MAILER-DAEMON@mx.example.net"; // a mail system's is, with failure wording
    EXPECT_EQ(readBounce(input, fixtureContext()).rule, "fallback");
    input.lines.pop_back();
    EXPECT_EQ(readBounce(input, fixtureContext()).kind, BounceKind::None);
}

// The report names only the list's own address, in different letter case. The message is still
// Failed, but that address is filtered out whatever its case.
TEST(BounceLimits, ReportOfTheListsOwnAddressBouncesNobody) {
    std::string message = std::string(reportHead) +
                          "Final-Recipient: rfc822; News@Lists.Example.org\nAction: failed\n\n--B--\n";
    ParsedBounce parsed = parseBounce(message);
    BounceFinding found = readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, BounceKind::Failed);
    EXPECT_TRUE(found.recipients.empty());
}

// The returned headers list two To addresses, so the complaint cannot be tied to one member and
// names nobody.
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

// The last resort over hand-made notices: whom it names, and whom it must never bounce. Every
// address is an entry of the list (fixtureContext) unless the case says otherwise.
struct FallbackCase {
    // Label streamed into each failed expectation so the case can be found.
    const char *what;
    // Lines added after the fixed "Undeliverable" subject line that readLines puts first.
    std::vector<std::string> lines;
    // The recipients the reader must return, in this order.
    std::vector<std::string> kept;
    // When false, readLines clears isListEntry, so no address counts as an entry by default.
    bool everyAddressAnEntry = true;
};

BounceFinding readLines(const FallbackCase &c) {
    incoming::BounceInput input;
    input.sender = "bouncer@mx.example.com";
    input.phraseApplies = true;
    input.lines = {"Undeliverable"};
    input.lines.insert(input.lines.end(), c.lines.begin(), c.lines.end());
    for (const auto &line : input.lines)
        for (auto &address : incoming::bounce::addressesIn(line))
            input.collected.push_back(address);
    auto context = fixtureContext();
    if (!c.everyAddressAnEntry)
        context.isListEntry = {};
    return readBounce(input, context);
}

// Each case is read on its own input. The quoted local part keeps its quotes, and the encoded word
// is decoded to UTF-8 before it is returned.
TEST(BounceFallback, NamesTheRecipientsAFailureNamesInItsText) {
    const FallbackCase cases[] = {
        {"an SMTP reply on the address's line",
         {"<member@example.com>: 550 5.1.1 User unknown"},
         {"member@example.com"}},
        {"an address alone under a failure line",
         {"The following recipient failed:", "", "member@example.com", "", "Thank you."},
         {"member@example.com"}},
        {"an enhanced status code",
         {"member@example.com (4.2.2 over quota, given up)"},
         {"member@example.com"}},
        {"several, each once, in order",
         {"first@example.com failed", "second@example.net: no such user", "first@example.com failed again"},
         {"first@example.com", "second@example.net"}},
        {"a quoted local part as sent",
         {"<\"a..b\"@example.org>: 550 mailbox unavailable"},
         {"\"a..b\"@example.org"}},
        {"an encoded local part, decoded",
         {"=?utf-8?Q?j=C3=B6rg?=@example.org: 550 5.1.1 unknown"},
         {"j\u00f6rg@example.org"}},
        {"a returned recipient, though not an entry",
         {"member@example.com: 550 5.1.1 unknown", "", "Received: from lists.example.org",
          "Message-ID: <1@x.example>", "To: member@example.com"},
         {"member@example.com"},
         false},
    };
    for (const auto &c : cases) {
        BounceFinding found = readLines(c);
        EXPECT_EQ(found.rule, "fallback") << c.what;
        EXPECT_EQ(found.recipients, c.kept) << c.what;
    }
}

// Each case must still come out Failed, because the phrase applies. What varies is the set of
// recipients kept: senders, helpdesks, quoted headers, returned bodies, Message-IDs, VERP tails,
// mail-system addresses and the list's own addresses are all filtered out.
TEST(BounceFallback, NeverBouncesSendersOthersExplanationsOrQuotedHeaders) {
    const FallbackCase cases[] = {
        {"the original sender quoted in the body",
         {"Your message from editor@example.org to member@example.com was rejected: 550 5.1.1"},
         {"member@example.com"}},
        {"a sender alone", {"A message sent by editor@example.org could not be delivered."}, {}},
        {"the returned message's sender, named in failure wording too",
         {"editor@example.org: 550 rejected", "", "From: Editor <editor@example.org>",
          "To: member@example.com"},
         {}},
        {"other recipients of the original message",
         {"member@example.com: 550 5.1.1 unknown user", "", "Received: from lists.example.org",
          "Message-ID: <2@x.example>", "To: member@example.com, other@example.net", "Cc: third@example.net"},
         {"member@example.com"}},
        {"addresses in explanation text",
         {"Delivery failed. If this is wrong, contact helpdesk@corp.example.com or write to "
          "admin@corp.example.com.",
          "Please reply to support@corp.example.com if the message was rejected in error (550)."},
         {}},
        {"a helpdesk on the recipient's line",
         {"Delivery to member@example.com failed; ask helpdesk@corp.example.com"},
         {"member@example.com"}},
        {"addresses only in quoted headers",
         {"Delivery failed.", "", "From: editor@example.org", "To: member@example.com",
          "Reply-To: reply@example.org", "Message-ID: <abc@host.example.org>"},
         {}},
        {"quoted text of a reply", {"> member@example.com failed to answer: 550"}, {}},
        {"the returned message's body",
         {"Delivery failed.", "", "Received: from lists.example.org", "Message-ID: <3@x.example>",
          "From: news@lists.example.org", "", "Dear member@example.com, our last delivery failed."},
         {}},
        {"a Message-ID in the failure text",
         {"Message <abc123@host.example.net> was rejected: 550", "Message-ID: <abc123@host.example.net>"},
         {}},
        {"the tail of a VERP return address",
         {"news-bounces+member=example.com@lists.example.org: 550 failed"},
         {}},
        {"mail systems and the list's own",
         {"postmaster@mx.example.com: 550 failed", "news@lists.example.org: 550 failed",
          "bouncer@mx.example.com: 550 failed"},
         {}},
        {"no failure next to it", {"Hello member@example.com, here is the news."}, {}},
        {"an address under a failure subject only", {"member@example.com", "", "See you soon."}, {}},
        {"not an entry and not a returned recipient", {"stranger@example.com: 550 user unknown"}, {}, false},
    };
    for (const auto &c : cases) {
        BounceFinding found = readLines(c);
        EXPECT_EQ(found.kind, BounceKind::Failed) << c.what; // the failure phrase applies
        EXPECT_EQ(found.recipients, c.kept) << c.what;
    }
}

} // namespace
} // namespace orv::test
