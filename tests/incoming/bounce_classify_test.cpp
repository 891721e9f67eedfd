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

struct BounceClassify : ClassifyFixture {
    void SetUp() override {
        ClassifyFixture::SetUp();
        settings.FailedMail = true;
        ASSERT_TRUE(settings.SmartBounces);
    }
    incoming::Classification classifyFile(const std::string &name) {
        auto m = incoming::currentMessageOf(
            incoming::readMessage(readFixture(name), settings.SenderAddressMethod), settings);
        return classifier->processEntry(m);
    }
};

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
    EXPECT_EQ(field("member@example.com", "Bounces"), "1");
}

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
