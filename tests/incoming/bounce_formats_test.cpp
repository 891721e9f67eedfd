// The bounce reader over one message file per mail-system format, report kind and non-bounce: what
// each must yield (kind, recipients in order, the rule that found them).
#include "bounce_input.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using incoming::BounceKind;

// One expected reading: the fixture file, the kind of bounce, the recipients in the order the
// reader must give them, and the rule name it must report.
struct Case {
    const char *file;
    BounceKind kind;
    std::vector<std::string> recipients;
    const char *rule;
};

// Lets googletest print a failing case as its file name instead of the struct's bytes.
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
    // unusual per-recipient fields, the actions "failure" and "error", and local parts that must come
    // out as the address the list sent to
    {"dsn_no_final_recipient.eml", BounceKind::Failed, {"wim@example.nl"}, "DSN (Original-Recipient)"},
    {"dsn_x400_final.eml", BounceKind::Failed, {"greta.vogt@corp.example.de"}, "DSN (Original-Recipient)"},
    {"dsn_recipient_in_text.eml",
     BounceKind::Failed,
     {"kim@example.net"},
     "DSN (recipient named in the notice)"},
    {"dsn_quoted_local.eml", BounceKind::Failed, {"\"max..power\"@example.org"}, "DSN (Final-Recipient)"},
    {"dsn_encoded_local.eml",
     BounceKind::Failed,
     {"j\u00f6rg@example.org", "ren\u00e9e@example.org"},
     "DSN (Final-Recipient)"},
    {"dsn_actions_failure_error.eml",
     BounceKind::Failed,
     {"nadia@example.com", "oskar@example.com"},
     "DSN (Final-Recipient)"},
    {"dsn_fields_in_text.eml",
     BounceKind::Failed,
     {"ulla@example.info"},
     "DSN fields in the text (Final-Recipient)"},
    {"messaging_server.eml",
     BounceKind::Failed,
     {"quinn@ims.example.edu", "rhea.stone@ims.example.edu"},
     "DSN (Final-Recipient)"},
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
    {"domino_notes_name.eml", BounceKind::Failed, {"vera.lind@domino.example.com"}, "fallback"},
    {"groupwise.eml", BounceKind::Failed, {"eva@gw.example.edu"}, "GroupWise"},
    {"dma_mailbox_full.eml", BounceKind::Failed, {"hilde@example.de"}, "DragonFly Mail Agent"},
    {"dma_unknown_host.eml", BounceKind::Failed, {"ingo@no-such-host.example"}, "DragonFly Mail Agent"},
    {"exchange2003_did_not_reach.eml",
     BounceKind::Failed,
     {"jonas.berg@corp2003.example.com", "LEA.HAHN@CORP2003.EXAMPLE.COM"},
     "Exchange 2003"},
    {"notes_failure_reasons.eml", BounceKind::Failed, {"kenji.ito@notes.example.co.jp"}, "Lotus Notes"},
    {"notes_no_address.eml",
     BounceKind::Failed,
     {"yuki.mori@notes.example.co.jp"},
     "Lotus Notes (returned message's To)"},
    {"imail.eml", BounceKind::Failed, {"otto.lang@imail.example.com"}, "Ipswitch IMail"},
    {"mailmarshal.eml", BounceKind::Failed, {"paula.souza@example.com.br"}, "MailMarshal"},
    {"messaging_server_plain.eml",
     BounceKind::Failed,
     {"tara@ims.example.edu", "uma@ims.example.edu"},
     "Oracle Messaging Server"},
    {"james.eml", BounceKind::Failed, {"vince@james.example.org"}, "Apache James"},
    {"verizon.eml", BounceKind::Failed, {"2025550143@vzwpix.com"}, "Verizon"},
    {"verizon_vtext.eml", BounceKind::Failed, {"2025550187@vtext.com"}, "Verizon (returned message's To)"},
    {"kddi.eml", BounceKind::Failed, {"wakana_0310@au.example.jp"}, "au (KDDI)"},
    {"ezweb.eml", BounceKind::Failed, {"xiao-lin.99@ezweb.example.ne.jp"}, "au (EZweb)"},
    {"biglobe.eml", BounceKind::Failed, {"yamada.taro@biglobe.example.ne.jp"}, "Biglobe"},
    {"one_and_one.eml", BounceKind::Failed, {"zora@example.eu"}, "1&1"},
    {"orange.eml",
     BounceKind::Failed,
     {"amelie.roux@wanadoo.example.fr", "bastien@orange.example.fr"},
     "Orange"},
    {"gmail_remote.eml", BounceKind::Failed, {"carla@remote.example.org"}, "Gmail"},
    {"gmail_blocked.eml", BounceKind::Failed, {"dora@remote.example.org"}, "Gmail (message blocked)"},
    {"unknown_format_mailer_daemon.eml",
     BounceKind::Failed,
     {"adam@example.biz"},
     "Mail System Error (rejected recipients)"},
    // Amazon SES notifications by mail, with its mailbox simulator's addresses
    {"ses_json_bounce.eml",
     BounceKind::Failed,
     {"bounce@simulator.amazonses.com"},
     "Amazon SES notification (Permanent)"},
    {"ses_json_suppressed.eml",
     BounceKind::Failed,
     {"suppressionlist@simulator.amazonses.com"},
     "Amazon SES notification (Permanent)"},
    {"ses_json_complaint.eml",
     BounceKind::Complaint,
     {"complaint@simulator.amazonses.com"},
     "Amazon SES notification (complaint)"},
    {"ses_json_delivery.eml", BounceKind::None, {}, "Amazon SES notification (delivery)"},
    // complaints
    {"arf_abuse.eml", BounceKind::Complaint, {"olaf@isp.example"}, "feedback report (Original-Rcpt-To)"},
    {"arf_redacted.eml",
     BounceKind::Complaint,
     {"petra@fbl.example"},
     "feedback report (returned message's To)"},
    {"arf_not_spam.eml", BounceKind::None, {}, "feedback report"},
    // the last resort, with senders, the list and mail systems left out
    {"phrase_only_forwarded.eml", BounceKind::Failed, {"carlos@example.biz"}, "fallback"},
    {"mail_error.eml", BounceKind::Failed, {"rosa@post.example.net"}, "fallback"},
    // the failure phrases' own rule: a bounce, of nobody the last resort can name
    {"mail_error_no_recipient.eml", BounceKind::Failed, {}, "phrase"},
    {"ordinary_phrase_subject.eml", BounceKind::Failed, {}, "phrase"},
    // messages that bounce nobody
    {"ordinary.eml", BounceKind::None, {}, ""},
    {"autoreply_undeliverable.eml", BounceKind::None, {}, "automatic reply"},
    {"out_of_office_headers.eml", BounceKind::None, {}, "automatic reply"},
    {"read_receipt.eml", BounceKind::None, {}, "read receipt"},
    {"reply_about_bounce.eml", BounceKind::None, {}, "reply"},
    {"quarantine_digest.eml", BounceKind::None, {}, ""},
};

// The fixture has no state of its own; each run takes one Case from the table above.
class BounceFormats : public ::testing::TestWithParam<Case> {};

// Reads one fixture, splits it with parseBounce and hands the parsed input and the fixture context
// to readBounce. Kind, recipients and rule must all match the Case.
TEST_P(BounceFormats, YieldsItsRecipientsAndRule) {
    const Case &c = GetParam();
    std::string bytes = readFixture(c.file);
    // An empty read stops this case before parsing and reports the file name, instead of failing
    // on every field below.
    ASSERT_FALSE(bytes.empty()) << c.file;
    // Only parsed.input is passed on to the reader.
    ParsedBounce parsed = parseBounce(bytes);
    // Every case uses the same fixtureContext(), so the file is the only thing that differs
    // between runs.
    incoming::BounceFinding found = incoming::readBounce(parsed.input, fixtureContext());
    EXPECT_EQ(found.kind, c.kind);
    // Order matters here: {"a", "b"} and {"b", "a"} are different vectors.
    EXPECT_EQ(found.recipients, c.recipients);
    EXPECT_EQ(found.rule, c.rule);
}

// Each test name is the file name with every character that is not a letter or digit replaced by
// '_'. So postfix_dsn.eml runs as
// Fixtures/BounceFormats.YieldsItsRecipientsAndRule/postfix_dsn_eml, because googletest accepts
// only such characters in parameter names.
INSTANTIATE_TEST_SUITE_P(Fixtures, BounceFormats, ::testing::ValuesIn(cases), [](const auto &info) {
    std::string name = info.param.file;
    // The cast to unsigned char keeps isalnum defined for bytes above 127.
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    // The name must be unique across the table, since googletest rejects two parameters with the
    // same name.
    return name;
});

// The DragonFly Mail Agent names the recipient the same way whatever failed; its reason is the
// remote server's reply or its own message, which may name other addresses.
TEST(DragonFlyMailAgent, EveryKindOfFailureNamesItsRecipient) {
    const char *reasons[] = {
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n550 5.1.1 <hilde@example.de>: User unknown",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n552 5.2.2 <hilde@example.de>: Mailbox full",
        "DNS lookup failure: host example.de not found",
        "Could not deliver for the last 432000 seconds. Giving up.",
        "mx.example.de [198.51.100.25] did not like our DATA:\n550 5.7.1 Message rejected due to local "
        "policy",
        "mx.example.de [198.51.100.25] did not like our DATA:\n550 5.7.1 Message rejected as spam",
        "mx.example.de [198.51.100.25] did not like our DATA:\n554 5.7.1 Virus found: Eicar-Test-Signature",
        "mx.example.de [198.51.100.25] did not like our MAIL FROM:\n552 5.3.4 Message size exceeds fixed "
        "limit",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n554 5.7.1 <hilde@example.de>: Relay access "
        "denied",
        "mx.example.de [198.51.100.25] did not like our MAIL FROM:\n554 5.7.1 Client host [192.0.2.10] "
        "blocked",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n550 5.1.2 Host unknown: example.de",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n550 5.2.1 Mailbox disabled",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n553 5.1.3 Bad recipient address syntax",
        "mx.example.de [198.51.100.25] did not like our DATA:\n554 5.3.0 Mail system error",
        "mx.example.de [198.51.100.25] did not like our EHLO:\n521 5.3.2 mx.example.de does not accept mail",
        "mx.example.de [198.51.100.25] did not like our DATA:\n550 5.6.0 Message content rejected",
        "mx.example.de [198.51.100.25] did not like our DATA:\n550 5.7.26 Unauthenticated email is not "
        "accepted",
        "mx.example.de [198.51.100.25] did not like our RCPT TO:\n550 5.2.1 Account suspended",
        "connect to mx.example.de [198.51.100.25] failed: Connection refused",
        "remote host did not advertise STARTTLS",
        "mx.example.de [198.51.100.25] did not like our AUTH:\n535 5.7.8 Authentication failed",
        "mx.example.de [198.51.100.25] did not like our MAIL FROM:\n550 5.7.1 Rate limit exceeded",
        "can not open `/var/mail/hilde': Permission denied",
        "mx.example.de [198.51.100.25] did not like our MAIL FROM:\n553 5.1.8 "
        "<news-bounces@lists.example.org>: "
        "Sender address rejected: Domain not found",
    };
    // For each reason a whole notice is built: the agent's preamble naming the recipient, the
    // reason, then the returned message with its From, Reply-To and To.
    for (const char *reason : reasons) {
        const std::string message =
            "From: MAILER-DAEMON <>\nTo: news-bounces@lists.example.org\n"
            "Subject: Mail delivery failed\n\n"
            "This is the DragonFly Mail Agent v0.13 at mail.example.net.\n\n"
            "There was an error delivering your mail to <hilde@example.de>.\n\n" +
            std::string(reason) +
            "\n\nOriginal message follows.\n\nFrom: Example News <news@lists.example.org>\n"
            "Reply-To: editor@example.org\nTo: hilde@example.de\nSubject: News\n\nText.\n";
        // Same path as the table's cases: parseBounce, then readBounce with the fixture context.
        ParsedBounce parsed = parseBounce(message);
        incoming::BounceFinding found = incoming::readBounce(parsed.input, fixtureContext());
        EXPECT_EQ(found.kind, BounceKind::Failed) << reason;
        EXPECT_EQ(found.recipients, std::vector<std::string>{"hilde@example.de"}) << reason;
        // Whichever reason is given, the rule must be the agent's own and not the last resort.
        EXPECT_EQ(found.rule, "DragonFly Mail Agent") << reason;
    }
}

} // namespace
} // namespace orv::test
