// The bounce reader over one message file per mail-system format, report kind and non-bounce: what
// each must yield (kind, recipients in order, the rule that found them).
#include "bounce_input.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using incoming::BounceKind;

struct Case {
    const char *file;
    BounceKind kind;
    std::vector<std::string> recipients;
    const char *rule;
};

std::ostream &operator<<(std::ostream &out, const Case &c) {
    return out << c.file;
}

const Case cases[] = {
    // delivery status notifications
    {"postfix_dsn.eml", BounceKind::Failed, {"alice@example.com"}, "DSN (Final-Recipient)"},
    {"exim_x_failed.eml", BounceKind::Failed, {"erin@example.co.uk"}, "DSN (Final-Recipient)"},
    {"dsn_delayed.eml",
     BounceKind::Delayed,
     {"fred@example.com", "gina@example.com"},
     "DSN (Final-Recipient)"},
    {"dsn_delivered.eml", BounceKind::None, {}, "DSN (nothing failed)"},
    {"dsn_mixed.eml",
     BounceKind::Failed,
     {"jon@mailhost.example.com", "mona@example.com", "otto@example.com"},
     "DSN (Final-Recipient, Original-Recipient)"},
    {"dsn_no_action.eml", BounceKind::Failed, {"nils@example.com"}, "DSN (Original-Recipient)"},
    {"nested_report.eml", BounceKind::Failed, {"quinn@example.com"}, "DSN (Final-Recipient)"},
    {"broken_mime.eml", BounceKind::Failed, {"sven@example.com"}, "DSN (Final-Recipient)"},
    // mail-system notices read by their format
    {"postfix_old_plain.eml", BounceKind::Failed, {"bob@example.net", "carl@example.net"}, "Postfix"},
    {"postfix_delay.eml", BounceKind::Delayed, {"dana@example.com"}, "Postfix (delay warning)"},
    {"exim3_plain.eml", BounceKind::Failed, {"frank@example.de", "gerda@example.de"}, "Exim"},
    {"exim_delay.eml", BounceKind::Delayed, {"hanna@example.co.uk"}, "Exim (delay warning)"},
    {"sendmail_plain.eml", BounceKind::Failed, {"ivan@example.edu", "jill@example.edu"}, "Sendmail"},
    {"sendmail_transcript_old.eml",
     BounceKind::Failed,
     {"kate@example.com"},
     "Sendmail (session transcript)"},
    {"sendmail_delay.eml", BounceKind::Delayed, {"leo@example.edu"}, "Sendmail (delay warning)"},
    {"gmail_delay.eml", BounceKind::Delayed, {"gus.example@gmail.com"}, "Gmail (delay warning)"},
    {"opensmtpd_delay.eml", BounceKind::Delayed, {"henk@example.nl"}, "OpenSMTPD (delay warning)"},
    {"exchange_delay.eml", BounceKind::Delayed, {"ida.jones@corp.example.com"}, "Exchange (delay warning)"},
    {"qmail.eml", BounceKind::Failed, {"mia@example.org.au", "noah@example.org.au"}, "qmail"},
    {"courier.eml", BounceKind::Failed, {"olga@example.info"}, "Courier"},
    {"opensmtpd.eml", BounceKind::Failed, {"paul@example.nl"}, "OpenSMTPD"},
    {"exchange2010.eml",
     BounceKind::Failed,
     {"quentin.ross@corp.example.com", "rita@corp.example.com"},
     "Exchange"},
    {"exchange_html_only.eml", BounceKind::Failed, {"sam.tate@corp.example.com"}, "Exchange"},
    {"exchange_german.eml", BounceKind::Failed, {"jana.kraus@firma.example.de"}, "Exchange"},
    {"m365.eml", BounceKind::Failed, {"tina@contoso.example"}, "Microsoft 365"},
    {"exchange2003.eml",
     BounceKind::Failed,
     {"uwe@old.example.com", "vera@old.example.com"},
     "Exchange 2003"},
    {"gmail.eml", BounceKind::Failed, {"wendy.example@gmail.com"}, "Gmail"},
    {"gmail_old.eml", BounceKind::Failed, {"xaver.example@gmail.com"}, "Gmail (older form)"},
    {"yahoo.eml", BounceKind::Failed, {"yvonne@yahoo.example"}, "Yahoo"},
    {"yahoo_old.eml", BounceKind::Failed, {"zack@yahoo.example"}, "Yahoo"},
    {"hotmail_old.eml",
     BounceKind::Failed,
     {"abe_2007@hotmail.example"},
     "Outlook.com / Windows mail service"},
    {"ses.eml", BounceKind::Failed, {"bea@example.io"}, "Amazon SES"},
    {"domino.eml", BounceKind::Failed, {"cora.diaz@notes.example.com"}, "Lotus Domino"},
    {"domino_old.eml", BounceKind::Failed, {"dirk.ernst@notes.example.com"}, "Lotus Domino"},
    {"groupwise.eml", BounceKind::Failed, {"eva@gw.example.edu"}, "GroupWise"},
    // complaints
    {"arf_abuse.eml", BounceKind::Complaint, {"olaf@isp.example"}, "feedback report (Original-Rcpt-To)"},
    {"arf_redacted.eml",
     BounceKind::Complaint,
     {"petra@fbl.example"},
     "feedback report (returned message's To)"},
    {"arf_not_spam.eml", BounceKind::None, {}, "feedback report"},
    // the last resort, with senders, the list and mail systems left out
    {"unknown_format_mailer_daemon.eml", BounceKind::Failed, {"adam@example.biz"}, "fallback"},
    {"phrase_only_forwarded.eml", BounceKind::Failed, {"carlos@example.biz"}, "fallback"},
    // messages that bounce nobody
    {"ordinary.eml", BounceKind::None, {}, ""},
    {"ordinary_phrase_subject.eml", BounceKind::None, {}, ""},
    {"autoreply_undeliverable.eml", BounceKind::None, {}, "automatic reply"},
    {"out_of_office_headers.eml", BounceKind::None, {}, "automatic reply"},
    {"read_receipt.eml", BounceKind::None, {}, "read receipt"},
    {"reply_about_bounce.eml", BounceKind::None, {}, "reply"},
    {"quarantine_digest.eml", BounceKind::None, {}, ""},
};

class BounceFormats : public ::testing::TestWithParam<Case> {};

TEST_P(BounceFormats, YieldsItsRecipientsAndRule) {
    const Case &c = GetParam();
    std::string bytes = readFixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    ParsedBounce parsed = parseBounce(bytes);
    incoming::BounceFinding found = incoming::readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.recipients, c.recipients);
    EXPECT_EQ(found.rule, c.rule);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BounceFormats, ::testing::ValuesIn(cases), [](const auto &info) {
    std::string name = info.param.file;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

} // namespace
} // namespace orv::test
