// Two desks scanning one mailbox into one PostgreSQL list: `orvantis scan` on two homes at once, each
// over its own copy of the same list folder (as two programs reading one IMAP folder). Every message
// is handled by one of them only; the other finds its record and only deletes its copy. The entries
// and the statistics show each request once.
#include "listdb/pg_connection.h"
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/postgres.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace orv;
using namespace orv::test;

namespace {

// Both counts feed the totals checked at the end: each copy of the folder holds 500 + 500 = 1000
// files, so the two desks together should report 1000 handled outcomes and 1000 already-done ones.
constexpr int kSubscribes = 500; // new addresses asking to join
constexpr int kBounces = 500;    // delivery reports for members

std::string member(int i) {
    return "member" + std::to_string(i) + "@example.com";
}

// The outcome counts `orvantis scan` prints ("outcome\tcount" a line).
std::map<std::string, int> countsOf(const std::string &out) {
    // Lines without a tab are skipped. A repeated outcome name keeps its last count, and a count
    // that is not a number makes std::stoi throw. For example, "bounce\t250" gives
    // counts["bounce"] = 250.
    std::map<std::string, int> counts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (size_t tab = line.find('\t'); tab != std::string::npos)
            counts[line.substr(0, tab)] = std::stoi(line.substr(tab + 1));
    return counts;
}

} // namespace

TEST(CliScanTwoDesks, EveryMessageHandledOnceAndStatisticsEqualTheEntries) {
    Postgres &pg = sharedPostgres();
    // The last path segment of the URI is the database name. The password goes into the URI for
    // the CLI, while the direct connection near the end passes it separately.
    const std::string uri = pg.newDatabase();
    const std::string withPassword = pg.uriWithPassword(uri.substr(uri.rfind('/') + 1));
    TempDir desks[2], mail[2];

    // The fixture is read in binary mode so its line endings reach each copy unchanged.
    std::ifstream in(std::string(ORV_FIXTURES) + "/bounces/postfix_dsn.eml", std::ios::binary);
    std::ostringstream dsnStream;
    dsnStream << in.rdbuf();
    const std::string dsn = dsnStream.str();
    // The fixture's recipient and queue id are rewritten so that each of the 500 bounces is a
    // distinct message for one member. The search resumes past the inserted text, so for i = 3
    // "8C2D61E0A4@mx" becomes "8C2D61E0A4.3@mx" and is not matched again.
    auto bounceFor = [&](int i) {
        std::string bytes = dsn;
        for (auto [from, to] : {std::pair<std::string, std::string>{"alice@example.com", member(i)},
                                {"8C2D61E0A4@mx", "8C2D61E0A4." + std::to_string(i) + "@mx"}})
            for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
                bytes.replace(at, from.size(), to);
        return bytes;
    };

    // These are the members the bounces refer to; their 500 rows are part of the 1000 list entries
    // checked at the end.
    TempDir members;
    std::string memberLines;
    for (int i = 0; i < kBounces; ++i)
        memberLines += member(i) + "\n";
    members.write("members.txt", memberLines);

    // Desk 0 creates the database and desk 1 opens the same one, so both homes share one list; the
    // open step needs the create to have run first.
    for (int d = 0; d < 2; ++d) {
        const std::string home = desks[d].path();
        ASSERT_EQ(runOrvantis(home, {"db", d == 0 ? "create" : "open", withPassword}).exitCode, 0);
        // Both the top maildir and its .Lists subfolder get cur/new/tmp. A failing mkdir is not
        // checked here; it only shows up in later assertions.
        for (const char *dir : {"cur", "new", "tmp", ".Lists", ".Lists/cur", ".Lists/new", ".Lists/tmp"})
            ::mkdir(mail[d].file(dir).c_str(), 0700);
        // Each home has its own settings, so every key is set on both desks. AfterProcess=Delete
        // is what the empty-folder check after the scans relies on.
        for (auto [key, value] : {std::pair<std::string, std::string>{"MailStore.Path", mail[d].path()},
                                  {"MailingListFolder", "Mail//Lists"},
                                  {"ConfirmRequests", "0"},
                                  {"AfterProcess", "Delete"},
                                  {"FailedMail", "true"},
                                  {"BounceMax", "0"}})
            ASSERT_EQ(runOrvantis(home, {"config", "set", key, value}).exitCode, 0) << key;
        // The same message files (name and bytes) in both copies of the folder.
        for (int i = 0; i < kSubscribes; ++i)
            mail[d].write(
                ".Lists/new/" + std::to_string(1700000000 + i) + ".M1P1.host",
                "From: joiner" + std::to_string(i) +
                    "@example.com\r\nTo: list@example.org\r\nSubject: subscribe\r\nMessage-ID: <join" +
                    std::to_string(i) +
                    "@example.com>\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\n\r\n"
                    "please\r\n");
        // Bounce files are named from a different base than the subscribe files (1700100000 vs
        // 1700000000 + up to 499), so no name is written twice.
        for (int i = 0; i < kBounces; ++i)
            mail[d].write(".Lists/new/" + std::to_string(1700100000 + i) + ".M1P1.host", bounceFor(i));
    }
    // One import is enough because both homes open the same database.
    ASSERT_EQ(runOrvantis(desks[0].path(), {"import", members.file("members.txt")}).exitCode, 0);

    // Both scans are started before either is waited on, so they work on the same messages at the
    // same time; output goes to files in each home.
    pid_t pids[2];
    for (int d = 0; d < 2; ++d)
        pids[d] = startOrvantis(desks[d].path(), {"scan", "--list-only"}, desks[d].file("scan.out"),
                                desks[d].file("scan.err"));
    // Outcome counts from both desks are added up, because one message may be handled by either
    // desk.
    std::map<std::string, int> sum;
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(waitOrvantis(pids[d]), 0) << desks[d].read("scan.err");
        std::map<std::string, int> counts = countsOf(desks[d].read("scan.out"));
        for (const auto &[outcome, n] : counts)
            sum[outcome] += n;
        // Each desk deletes its own copy whether it handled the message or found it already done.
        EXPECT_TRUE(std::filesystem::is_empty(mail[d].file(".Lists/new"))) << "every copy is deleted";
    }
    // For example, if desk 0 handled 600 and desk 1 handled 400, then desk 1 saw 600 as already
    // done and desk 0 saw 400, giving 1000 handled and 1000 already-done in total.
    EXPECT_EQ(sum["subscribe"], kSubscribes);
    EXPECT_EQ(sum["bounce"], kBounces);
    EXPECT_EQ(sum["already-done"], kSubscribes + kBounces)
        << "each message done by one desk, seen by the other";

    // The checks below read the database directly rather than through the CLI.
    listdb::PgConnection c(uri, Postgres::password());
    // Each query returns a single number, read from row 0, column 0.
    auto count = [&](const std::string &sql) { return c.exec(sql).int64(0, 0); };
    // 500 imported members plus 500 joiners give 1000 rows; a joiner added twice would raise the
    // count.
    EXPECT_EQ(count("SELECT count(*) FROM mailist"), kBounces + kSubscribes);
    // A bounce counted by both desks would leave a member at 2 and drop it from this count.
    EXPECT_EQ(count("SELECT count(*) FROM mailist WHERE \"Bounces\" = 1"), kBounces);
    // The statistics count the 500 imported members as well as the 500 joiners; coalesce gives 0
    // when mailstat is empty.
    EXPECT_EQ(count("SELECT coalesce(sum(\"Subscribes\"), 0) FROM mailstat"), kBounces + kSubscribes);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Bounces\"), 0) FROM mailstat"), kBounces);
    // One scan record per message means 1000, no matter which desk handled it.
    EXPECT_EQ(count("SELECT count(*) FROM mailscan"), kSubscribes + kBounces);
}
