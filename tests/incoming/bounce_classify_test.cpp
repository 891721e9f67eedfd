// Bounces through the classifier with smart reading on (the default): the failure phrases' rule
// still makes a bounce of what no report names, and the last resort bounces only the list's entries.
#include "bounce_input.h"
#include "classify_fixture.h"

#include "core/settings.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using incoming::Outcome;
using V = std::vector<std::string>;

// Runs each message through the same steps a scan uses, with failed-mail handling switched on.
// SetUp stops the test at once if smart reading is not on by default.
struct BounceClassify : ClassifyFixture {
    void SetUp() override {
        ClassifyFixture::SetUp();
        settings.FailedMail = true;
        ASSERT_TRUE(settings.SmartBounces);
    }
    // The fixture's bytes are read as a message with the settings' sender method and turned into
    // the current message. That message goes to the classifier's processEntry, whose
    // Classification is returned.
    incoming::Classification classifyFile(const std::string &name) {
        auto m = incoming::currentMessageOf(
            incoming::readMessage(readFixture(name), settings.SenderAddressMethod), settings);
        return classifier->processEntry(m);
    }
};

// The rules and addresses expected here are the ones the bounce reader gives for the same files,
// so the classifier passes them through unchanged. The last file is a bounce that names no address
// at all.
TEST_F(BounceClassify, NoticesOnlyThePhrasesOrTheirWordingRecogniseAreBounces) {
    struct Case {
        const char *file;
        V addresses;
        const char *rule;
    };
    const Case cases[] = {
        {"exchange2003_did_not_reach.eml",
         {"jonas.berg@corp2003.example.com", "LEA.HAHN@CORP2003.EXAMPLE.COM"},
         "Exchange 2003"},
        {"dsn_actions_failure_error.eml",
         {"nadia@example.com", "oskar@example.com"},
         "DSN (Final-Recipient)"},
        {"mail_error.eml", {"rosa@post.example.net"}, "fallback"},
        {"mail_error_no_recipient.eml", {}, "phrase"},
    };
    for (const auto &c : cases) {
        auto r = classifyFile(c.file);
        EXPECT_TRUE(r.handled) << c.file;
        EXPECT_EQ(r.outcome, Outcome::Bounce) << c.file;
        EXPECT_EQ(r.addresses, c.addresses) << c.file;
        EXPECT_EQ(r.rule, c.rule) << c.file;
    }
    EXPECT_EQ(bounceDays(), 4); // one bounce counted per message
}

// The added mail systems' notices as a scan reads them (the message reader's lines, an empty list).
TEST_F(BounceClassify, NoticesOfEveryAddedSystemBounceTheirRecipients) {
    const std::pair<const char *, V> cases[] = {
        {"dma_mailbox_full.eml", {"hilde@example.de"}},
        {"notes_failure_reasons.eml", {"kenji.ito@notes.example.co.jp"}},
        {"notes_no_address.eml", {"yuki.mori@notes.example.co.jp"}},
        {"domino_notes_name.eml", {}}, // the last resort: not an entry, no returned message
        {"imail.eml", {"otto.lang@imail.example.com"}},
        {"mailmarshal.eml", {"paula.souza@example.com.br"}},
        {"messaging_server.eml", {"quinn@ims.example.edu", "rhea.stone@ims.example.edu"}},
        {"messaging_server_plain.eml", {"tara@ims.example.edu", "uma@ims.example.edu"}},
        {"james.eml", {"vince@james.example.org"}},
        {"verizon.eml", {"2025550143@vzwpix.com"}},
        {"verizon_vtext.eml", {"2025550187@vtext.com"}},
        {"kddi.eml", {"wakana_0310@au.example.jp"}},
        {"ezweb.eml", {"xiao-lin.99@ezweb.example.ne.jp"}},
        {"biglobe.eml", {"yamada.taro@biglobe.example.ne.jp"}},
        {"one_and_one.eml", {"zora@example.eu"}},
        {"orange.eml", {"amelie.roux@wanadoo.example.fr", "bastien@orange.example.fr"}},
        {"gmail_remote.eml", {"carla@remote.example.org"}},
        {"gmail_blocked.eml", {"dora@remote.example.org"}},
        {"ses_json_bounce.eml", {"bounce@simulator.amazonses.com"}},
        {"dsn_recipient_in_text.eml", {"kim@example.net"}},
        {"dsn_quoted_local.eml", {"\"max..power\"@example.org"}},
        {"dsn_encoded_local.eml", {"j\u00f6rg@example.org", "ren\u00e9e@example.org"}},
        {"dsn_fields_in_text.eml", {"ulla@example.info"}},
    };
    for (const auto &[file, addresses] : cases) {
        auto r = classifyFile(file);
        EXPECT_EQ(r.outcome, Outcome::Bounce) << file;
        EXPECT_EQ(r.addresses, addresses) << file << " " << r.rule;
    }
}

// Of the three addresses in the text, only the seeded member is bounced; stranger and the helpdesk
// address are left out because neither is on the list.
TEST_F(BounceClassify, TheLastResortBouncesEntriesOnly) {
    seed("member@example.com", "Default");
    auto r = classify("Returned mail: see transcript",
                      {"Your message could not be delivered.", "", "<member@example.com>: 550 5.1.1 unknown",
                       "<stranger@example.com>: 550 5.1.1 unknown",
                       "If in doubt, contact helpdesk@example.com: delivery failed"},
                      "MAILER-DAEMON@mx.example.net");
    EXPECT_EQ(r.outcome, Outcome::Bounce);
    EXPECT_EQ(r.addresses, V{"member@example.com"});
    EXPECT_EQ(r.rule, "fallback");
    // The bounce is also counted on the member's own entry.
    EXPECT_EQ(field("member@example.com", "Bounces"), "1");
}

// One entry is put on the list first. None of these files, among them a reply, an out-of-office
// notice and a quarantine digest, is a bounce, and no bounce is counted.
TEST_F(BounceClassify, OrdinaryMailAndRepliesBounceNobody) {
    seed("lena@example.com", "Default");
    for (const char *file : {"ordinary.eml", "reply_about_bounce.eml", "out_of_office_headers.eml",
                             "quarantine_digest.eml", "arf_not_spam.eml"}) {
        auto r = classifyFile(file);
        EXPECT_NE(r.outcome, Outcome::Bounce) << file;
    }
    EXPECT_EQ(bounceDays(), 0);
}

} // namespace
} // namespace orv::test
