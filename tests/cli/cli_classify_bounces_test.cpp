// `orvantis classify --explain` over delivery reports, mail-system notices and complaints: the rule
// that found each address, and what a complaint or a bounce changes on the list.
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orv::test;

namespace {
struct CliClassifyBounces : ::testing::Test {
    TempDir home;
    // SetUp fills the list before every test: five addresses, and the settings that turn on bounce
    // handling and set the list's sending and subscribe addresses. An ASSERT inside a loop ends
    // SetUp at the first failing command. The streamed key names the setting whose `config set`
    // failed.
    void SetUp() override {
        for (const char *member :
             {"alice@example.com", "mia@example.org.au", "editor@example.org", "adam@example.biz"})
            ASSERT_EQ(run({"--yes", "add", member}).exitCode, 0);
        ASSERT_EQ(run({"--yes", "add", "olaf@isp.example", "--group", "news,sales"}).exitCode, 0);
        for (auto [key, value] : {std::pair{"FailedMail", "true"},
                                  {"DeleteDeliveryWarnings", "true"},
                                  {"ConfirmRequests", "0"},
                                  {"SMTPEmail", "news@lists.example.org"},
                                  {"AddAddress", "subscribe@lists.example.org"}})
            ASSERT_EQ(run({"config", "set", key, value}).exitCode, 0) << key;
    }
    // Every command of a test runs against this fixture's home folder, so each test's runs share
    // one database and one settings folder.
    CliResult run(const std::vector<std::string> &args) { return runOrvantis(home.path(), args); }
    static std::string fixture(const std::string &name) {
        // Fixture paths come from the ORV_FIXTURES directory. classify prints the path it was
        // given as its first column, so expected lines are built with this same function.
        return std::string(ORV_FIXTURES) + "/bounces/" + name;
    }
    // "address|group|bounces" for every entry, in entry order.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        sqlite3 *db = nullptr;
        // The database is opened read-only, so reading entries never changes what the tests
        // compare. If the open fails, the result stays empty.
        if (sqlite3_open_v2(home.file("DB/mailist.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            // "Index" is quoted because INDEX is an SQL keyword. Ordering by it keeps entry order,
            // so before/after comparisons also catch reordering.
            sqlite3_prepare_v2(db, "SELECT Item, Category, Bounces FROM mailist ORDER BY \"Index\"", -1, &st,
                               nullptr);
            // If prepare fails, st stays null and the loop is skipped. sqlite3_finalize and
            // sqlite3_close both accept null.
            while (st && sqlite3_step(st) == SQLITE_ROW)
                out.push_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + "|" +
                              reinterpret_cast<const char *>(sqlite3_column_text(st, 1)) + "|" +
                              std::to_string(sqlite3_column_int(st, 2)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
};

TEST_F(CliClassifyBounces, ExplainNamesTheRuleThatFoundTheAddresses) {
    // The bounce reader's rule, then the classifier's rules tried with their verdicts.
    const std::string bounce = "auto-reply=off,delivery-warning=no,web-form=off,bounce=yes";
    const std::string warning = "auto-reply=off,delivery-warning=yes";
    const std::string none =
        "auto-reply=off,delivery-warning=no,web-form=off,bounce=no,list-mail=no,confirmation=no,request=no";
    // Each expected line has tab-separated outcome, addresses, rule and verdicts. The address
    // column may be empty, as for mail_error_no_recipient, and the rule column is empty for
    // not-handled notices.
    const std::pair<const char *, std::string> cases[] = {
        {"postfix_dsn.eml", "bounce\talice@example.com\tDSN (Final-Recipient)\t" + bounce},
        {"qmail.eml", "bounce\tmia@example.org.au,noah@example.org.au\tqmail\t" + bounce},
        {"exchange2010.eml",
         "bounce\tquentin.ross@corp.example.com,rita@corp.example.com\tExchange\t" + bounce},
        {"unknown_format_mailer_daemon.eml",
         "bounce\tadam@example.biz\tMail System Error (rejected recipients)\t" + bounce},
        {"dma_mailbox_full.eml", "bounce\thilde@example.de\tDragonFly Mail Agent\t" + bounce},
        {"ses_json_bounce.eml",
         "bounce\tbounce@simulator.amazonses.com\tAmazon SES notification (Permanent)\t" + bounce},
        {"mail_error.eml", "bounce\trosa@post.example.net\tfallback\t" + bounce},
        {"mail_error_no_recipient.eml", "bounce\t\tphrase\t" + bounce},
        {"dsn_delayed.eml", "delivery-warning\t\tDSN (Final-Recipient)\t" + warning},
        {"exim_delay.eml", "delivery-warning\t\tExim (delay warning)\t" + warning},
        {"arf_abuse.eml", "unsubscribe\tolaf@isp.example\tfeedback report (Original-Rcpt-To)\t" + bounce},
        {"dsn_delivered.eml", "not-handled\t\tDSN (nothing failed)\t" + bounce},
        {"autoreply_undeliverable.eml", "not-handled\t\t\t" + none},
        {"ordinary.eml", "not-handled\t\t\t" + none},
    };
    // All fixtures go into one run, so the output must list one line per file in argument order.
    // The loop builds the arguments and the expected text together.
    std::vector<std::string> args{"classify", "--dry-run", "--explain"};
    std::string expected;
    for (const auto &[file, line] : cases) {
        args.push_back(fixture(file));
        expected += fixture(file) + "\t" + line + "\n";
    }
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(CliClassifyBounces, AComplaintRemovesTheRecipientFromEveryGroupUnlessTurnedOff) {
    // This snapshot is compared after the first classify, which must leave every entry as it was.
    const auto before = entries();
    ASSERT_EQ(run({"config", "set", "RemoveComplainers", "False"}).exitCode, 0);
    auto kept = run({"classify", fixture("arf_abuse.eml")});
    // With RemoveComplainers off, the complaint is reported as not-handled with an empty address
    // column.
    EXPECT_EQ(kept.out, fixture("arf_abuse.eml") + "\tnot-handled\t\n");
    EXPECT_EQ(entries(), before);

    ASSERT_EQ(run({"config", "set", "RemoveComplainers", "true"}).exitCode, 0);
    auto removed = run({"classify", fixture("arf_abuse.eml")});
    // This run is not a dry run, so the unsubscribe is applied.
    EXPECT_EQ(removed.out, fixture("arf_abuse.eml") + "\tunsubscribe\tolaf@isp.example\n");
    for (const auto &entry : entries())
        EXPECT_EQ(entry.find("olaf@"), std::string::npos) << entry;
    // Exactly two entries disappear: olaf's news and sales entries from SetUp.
    EXPECT_EQ(entries().size(), before.size() - 2);
    // The removed address is also recorded in DB/Removed.txt.
    EXPECT_NE(home.read("DB/Removed.txt").find("olaf@isp.example"), std::string::npos);
}

TEST_F(CliClassifyBounces, TheOperatorQuotedInTheReturnedHeadersIsNotBounced) {
    // With the plain rule every address of the notice is bounced, the operator's own included.
    ASSERT_EQ(run({"config", "set", "SmartBounces", "False"}).exitCode, 0);
    auto plain = run({"classify", "--dry-run", fixture("unknown_format_mailer_daemon.eml")});
    EXPECT_NE(plain.out.find("editor@example.org"), std::string::npos);

    ASSERT_EQ(run({"config", "set", "SmartBounces", "true"}).exitCode, 0);
    auto r = run({"classify", fixture("unknown_format_mailer_daemon.eml")});
    EXPECT_EQ(r.out, fixture("unknown_format_mailer_daemon.eml") + "\tbounce\tadam@example.biz\n");
    for (const auto &entry : entries()) {
        // rfind with position 0 is a prefix test. The trailing '|' stops a longer address from
        // matching.
        if (entry.rfind("adam@example.biz|", 0) == 0) {
            EXPECT_EQ(entry.back(), '1') << entry;
        }
        if (entry.rfind("editor@example.org|", 0) == 0) {
            EXPECT_EQ(entry.back(), '0') << entry;
        }
    }
}
TEST_F(CliClassifyBounces, NoticesMarkedAutoRepliedAreStillBouncesWhenAutoRepliesAreRemoved) {
    // With RemoveOutofOffice on, the notice that the explain test left not-handled becomes
    // auto-reply. Real delivery failures still come out as bounces.
    ASSERT_EQ(run({"config", "set", "RemoveOutofOffice", "true"}).exitCode, 0);
    auto r = run({"classify", "--dry-run", fixture("postfix_dsn.eml"), fixture("exim_x_failed.eml"),
                  fixture("autoreply_undeliverable.eml")});
    EXPECT_EQ(r.out, fixture("postfix_dsn.eml") + "\tbounce\talice@example.com\n" +
                         fixture("exim_x_failed.eml") + "\tbounce\terin@example.co.uk\n" +
                         fixture("autoreply_undeliverable.eml") + "\tauto-reply\t\n");
}
TEST_F(CliClassifyBounces, NoticesThatFailNobodyAreNeverRequests) {
    // Sent to the subscribe address, any line would be a request: a delivery notice is not.
    ASSERT_EQ(run({"config", "set", "AddAddress", "news-bounces@lists.example.org"}).exitCode, 0);
    ASSERT_EQ(run({"config", "set", "DeleteDeliveryWarnings", "False"}).exitCode, 0);
    const auto before = entries();
    auto r = run({"classify", fixture("dsn_delivered.eml"), fixture("dsn_delayed.eml"),
                  fixture("quarantine_digest.eml")});
    EXPECT_EQ(r.out, fixture("dsn_delivered.eml") + "\tnot-handled\t\n" + fixture("dsn_delayed.eml") +
                         "\tnot-handled\t\n" + fixture("quarantine_digest.eml") + "\tnot-handled\t\n");
    EXPECT_EQ(entries(), before);
}
} // namespace
