// Who sent a message, as the bounce reader tells it: mail systems, automatic replies, a person's
// reply in a thread, and the notices of the mail system itself.
#include "bounce_input.h"

#include "incoming/bounce/mail_system.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using namespace incoming::bounce;

// One header block and the four answers expected for it: mailSystem, autoReply, personalReply and
// notice.
struct SenderCase {
    const char *headers;
    bool mailSystem, autoReply, personalReply, notice;
};

// Each header block is followed by a blank line and a short body, so parseBounce sees a complete
// message.
TEST(BounceSenders, MailSystemsAutomaticRepliesAndReplies) {
    const SenderCase cases[] = {
        {"From: MAILER-DAEMON@mx.example.com\n", true, false, false, true},
        {"From: \"Mail Delivery Subsystem\" <mailer-daemon@googlemail.com>\n", true, false, false, true},
        {"From: Mail Delivery System <bounces@mx.example.com>\n", true, false, false, true},
        {"From: postmaster+nd@example.com\n", true, false, false, true},
        {"Return-Path: <>\nFrom: Notices <notices@mx.example.com>\n", true, false, false, true},
        {"From: MAILER-DAEMON@mx.example.com\nAuto-Submitted: auto-replied\n", true, false, false, true},
        {"From: Ann <ann@example.com>\nAuto-Submitted: auto-replied\n", false, true, false, false},
        {"From: Ann <ann@example.com>\nX-Autoreply: yes\n", false, true, false, false},
        {"From: Ann <ann@example.com>\nSubject: Automatic reply: Undeliverable\n", false, true, false, false},
        {"From: Ann <ann@example.com>\nSubject: Auto: Returned mail\n", false, true, false, false},
        {"From: Ann <ann@example.com>\nSubject: Re: Returned mail\nIn-Reply-To: <x@example.org>\n", false,
         false, true, false},
        {"From: Ann <ann@example.com>\nSubject: Re: Returned mail\n", false, false, false, false},
        {"From: Ann <ann@example.com>\nSubject: Returned mail\nReferences: <x@example.org>\n", false, false,
         false, false},
        {"From: Ann <ann@example.com>\nMIME-Version: 1.0\n"
         "Content-Type: multipart/report; report-type=delivery-status; boundary=b\n",
         false, false, false, true},
        {"From: Ann <ann@example.com>\nMIME-Version: 1.0\n"
         "Content-Type: multipart/report; report-type=disposition-notification; boundary=b\n",
         false, false, false, false},
    };
    for (const auto &c : cases) {
        ParsedBounce parsed = parseBounce(std::string(c.headers) + "\nBody.\n");
        GMimeMessage *message = parsed.input.message;
        const std::string &sender = parsed.input.sender;
        // parseBounce always pushes the subject first, so front() is the subject even when the
        // header block has none.
        const std::string subject = parsed.input.lines.front();
        EXPECT_EQ(isFromMailSystem(message, sender), c.mailSystem) << c.headers;
        // The expected mailSystem flag is passed, not the function's result, so this row checks
        // isAutomaticReply on its own.
        EXPECT_EQ(isAutomaticReply(message, subject, c.mailSystem), c.autoReply) << c.headers;
        EXPECT_EQ(isPersonalReply(message), c.personalReply) << c.headers;
        EXPECT_EQ(isDeliveryNotice(message, sender), c.notice) << c.headers;
    }
}

// Matching works on the local part only. It ignores case, accepts an underscore for the hyphen and
// ignores a "+tag" suffix. A longer word such as "postmasters", or "postmaster" in the domain,
// does not match.
TEST(BounceSenders, MailSystemAddressesByTheirLocalPart) {
    for (const char *address : {"MAILER-DAEMON@x.example", "mailer_daemon@x.example", "Postmaster@x.example",
                                "double-bounce@x.example", "postmaster+abc@x.example"})
        EXPECT_TRUE(isMailSystemAddress(address)) << address;
    for (const char *address : {"postmasters@x.example", "daemon@x.example", "ann@postmaster.example"})
        EXPECT_FALSE(isMailSystemAddress(address)) << address;
}

} // namespace
} // namespace orv::test
