// `orvantis db create URI`: the list's tables made in a database of the test server, the password
// taken out of the URI and kept apart from Settings.ini, a database that holds a list refused.
#include "listdb/pg_connection.h"
#include "listdb/pg_schema.h"
#include "support/cli_runner.h"
#include "support/postgres.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orv;
using namespace orv::test;

namespace {
// Every file under the folder that contains the text.
std::vector<std::string> filesHolding(const std::string &folder, const std::string &text) {
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str().find(text) != std::string::npos)
            found.push_back(e.path().filename().string());
    }
    return found;
}
} // namespace

TEST(CliDbPostgres, CreateMakesTheTablesAndKeepsThePasswordApart) {
    Postgres &pg = sharedPostgres();
    TempDir home;
    const std::string uri = pg.newDatabase();
    const std::string withPassword = pg.uriWithPassword(uri.substr(uri.rfind('/') + 1));

    CliResult made = runOrvantis(home.path(), {"db", "create", withPassword});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("Created the list's tables in " + uri + " (PostgreSQL 15"), std::string::npos)
        << made.out;
    EXPECT_NE(made.err.find("password was taken out of the URI"), std::string::npos) << made.err;
    EXPECT_EQ(made.out.find(Postgres::password()), std::string::npos);
    EXPECT_EQ(made.err.find(Postgres::password()), std::string::npos);
    // Only the owner-only secrets file holds it (no keyring in tests).
    EXPECT_EQ(filesHolding(home.path(), Postgres::password()), std::vector<std::string>{"Secrets.ini"});

    listdb::PgConnection c(uri, Postgres::password());
    EXPECT_EQ(listdb::pgSchemaVersion(c), listdb::kPgSchemaVersion);

    // Without the password in the URI the kept one logs in; the list is there already.
    CliResult again = runOrvantis(home.path(), {"db", "create", uri});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("holds a list already"), std::string::npos) << again.err;

    CliResult wrong = runOrvantis(home.path(), {"db", "create", uri + "?password=x"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.err;
}

namespace {
// The database name at the end of a URI of the test server.
std::string databaseOf(const std::string &uri) {
    return uri.substr(uri.rfind('/') + 1);
}

// The messages of a command's error output (each opens with ERROR: or WARNING:, and may go on over
// several lines).
size_t messages(const std::string &err) {
    size_t n = 0;
    for (size_t at = 0; at < err.size();
         at = err.find('\n', at) == std::string::npos ? err.size() : err.find('\n', at) + 1)
        n += err.compare(at, 6, "ERROR:") == 0 || err.compare(at, 8, "WARNING:") == 0;
    return n;
}
} // namespace

// `db open URI` makes a list on the server the current one: the password goes with the secrets
// (never into Settings.ini), the usual requests run on it through the dispatcher, and `db info`
// names the server.
TEST(CliDbPostgres, OpenedListTakesRequestsAndKeepsThePasswordApart) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir maker, home;
    ASSERT_EQ(runOrvantis(maker.path(), {"db", "create", pg.uriWithPassword(databaseOf(uri))}).exitCode, 0);

    // A home that does not know the password yet is refused by the server: one error, nothing stored.
    CliResult refused = runOrvantis(home.path(), {"db", "open", uri});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(messages(refused.err), 1u) << refused.err;
    EXPECT_NE(refused.err.find("could not be opened"), std::string::npos) << refused.err;
    EXPECT_FALSE(home.exists("Config/Settings.ini") &&
                 home.read("Config/Settings.ini").find("postgresql") != std::string::npos);

    CliResult opened = runOrvantis(home.path(), {"db", "open", pg.uriWithPassword(databaseOf(uri))});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_NE(opened.out.find("Opened \"Default Database\" in " + uri), std::string::npos) << opened.out;
    EXPECT_NE(home.read("Config/Settings.ini").find("DBPath=" + uri), std::string::npos)
        << home.read("Config/Settings.ini");
    EXPECT_EQ(filesHolding(home.path(), Postgres::password()), std::vector<std::string>{"Secrets.ini"});

    // A mistyped password is refused and does not replace the kept one.
    std::string mistyped = pg.uriWithPassword(databaseOf(uri));
    mistyped.replace(mistyped.find(Postgres::password()), std::string(Postgres::password()).size(), "wrong");
    EXPECT_EQ(runOrvantis(home.path(), {"db", "open", mistyped}).exitCode, 1);
    ASSERT_EQ(runOrvantis(home.path(), {"db", "open", uri}).exitCode, 0);

    ASSERT_EQ(runOrvantis(home.path(), {"add", "ann@example.com"}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"add", "bob@example.com"}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"remove", "bob@example.com"}).exitCode, 0);
    ASSERT_EQ(runOrvantis(home.path(), {"db", "rename", "Team list"}).exitCode, 0);

    CliResult info = runOrvantis(home.path(), {"db", "info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const std::string &line :
         {std::string("Name:\tTeam list\n"), "Server:\t" + uri + "\n", std::string("PostgreSQL:\t15."),
          std::string("Schema version:\t"), std::string("Entries:\t1\n")})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << " in\n" << info.out;
    EXPECT_EQ(info.out.find("Tables:"), std::string::npos) << info.out;

    // The other home sees the same list, its name and count kept on the server.
    CliResult other = runOrvantis(maker.path(), {"db", "info"});
    EXPECT_NE(other.out.find("Name:\tTeam list\n"), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("Entries:\t1\n"), std::string::npos) << other.out;
    listdb::PgConnection c(uri, Postgres::password());
    EXPECT_EQ(c.exec("SELECT \"Item\" FROM mailist").text(0, 0), "ann@example.com");
}

// A database without the list's tables gets the question a folder without a database gets.
TEST(CliDbPostgres, OpenAsksBeforeCreatingTheList) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir home;
    const std::string withPassword = pg.uriWithPassword(databaseOf(uri));

    CliResult declined = runOrvantis(home.path(), {"--no", "db", "open", withPassword});
    EXPECT_EQ(declined.exitCode, 1);
    listdb::PgConnection c(uri, Postgres::password());
    EXPECT_FALSE(listdb::pgSchemaVersion(c));

    CliResult made = runOrvantis(home.path(), {"--yes", "db", "open", withPassword});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(listdb::pgSchemaVersion(c), listdb::kPgSchemaVersion);
}

// Repair and optimisation rebuild table files, which a list on a server does not have: one line,
// a failure, and nothing written.
TEST(CliDbPostgres, FileMaintenanceIsRefusedOnAServer) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", pg.uriWithPassword(databaseOf(uri))}).exitCode, 0);
    listdb::PgConnection c(uri, Postgres::password());
    const std::string infoBefore = c.exec("SELECT string_agg(\"Key\" || '=' || \"Value\", ',' ORDER BY "
                                          "\"Key\") FROM orvantis_info")
                                       .text(0, 0);
    for (const char *sub : {"repair", "optimize"}) {
        CliResult r = runOrvantis(home.path(), {"--yes", "db", sub});
        EXPECT_EQ(r.exitCode, 1) << sub;
        EXPECT_EQ(messages(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("PostgreSQL server"), std::string::npos) << r.err;
    }
    EXPECT_EQ(
        c.exec("SELECT string_agg(\"Key\" || '=' || \"Value\", ',' ORDER BY \"Key\") FROM orvantis_info")
            .text(0, 0),
        infoBefore);
}

// A server that is down: the command fails with one error and leaves the settings as they were; once
// the server is back, the next command works.
TEST(CliDbPostgres, ServerDownIsOneErrorAndNothingWritten) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"db", "create", pg.uriWithPassword(databaseOf(uri))}).exitCode, 0);
    const std::string settings = home.read("Config/Settings.ini");

    pg.stop();
    CliResult add = runOrvantis(home.path(), {"add", "ann@example.com"});
    CliResult info = runOrvantis(home.path(), {"db", "info"});
    pg.start();
    for (const CliResult &r : {add, info}) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(messages(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(uri), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(Postgres::password()), std::string::npos) << r.err;
    }
    EXPECT_EQ(home.read("Config/Settings.ini"), settings);

    EXPECT_EQ(runOrvantis(home.path(), {"add", "ann@example.com"}).exitCode, 0);
}

// The error list of a list on a server is the server's: a refused request of one home is seen and
// cleared by another, and nothing of it stays in the home's own Errors.txt.
TEST(CliDbPostgres, ErrorListIsSharedOnTheServer) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    TempDir first, second;
    const std::string withPassword = pg.uriWithPassword(databaseOf(uri));
    ASSERT_EQ(runOrvantis(first.path(), {"db", "create", withPassword}).exitCode, 0);
    ASSERT_EQ(runOrvantis(second.path(), {"db", "open", withPassword}).exitCode, 0);

    runOrvantis(first.path(), {"add", "ann@@example.com"}); // refused by the address check
    CliResult seen = runOrvantis(second.path(), {"errors", "list"});
    ASSERT_EQ(seen.exitCode, 0) << seen.err;
    EXPECT_NE(seen.out.find("1\tADD ann@@example.com"), std::string::npos) << seen.out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(first.path()))
        EXPECT_NE(e.path().filename(), "Errors.txt") << e.path();

    ASSERT_EQ(runOrvantis(second.path(), {"--yes", "errors", "clear"}).exitCode, 0);
    EXPECT_EQ(runOrvantis(first.path(), {"errors", "list"}).out, "");
    listdb::PgConnection c(uri, Postgres::password());
    EXPECT_EQ(c.exec("SELECT count(*) FROM mailerrors").int64(0, 0), 0);
}

// A list made by the first layout (no error list table) is brought up to date when opened.
TEST(CliDbPostgres, AnOlderListIsUpgradedWhenOpened) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    {
        listdb::PgConnection c(uri, Postgres::password());
        listdb::createPgSchema(c);
        c.run("DROP TABLE mailerrors; UPDATE orvantis_info SET \"Value\" = '1' WHERE \"Key\" = "
              "'SchemaVersion'");
    }
    TempDir home;
    CliResult opened = runOrvantis(home.path(), {"db", "open", pg.uriWithPassword(databaseOf(uri))});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    listdb::PgConnection c(uri, Postgres::password());
    EXPECT_EQ(listdb::pgSchemaVersion(c), listdb::kPgSchemaVersion);
    EXPECT_EQ(c.exec("SELECT count(*) FROM mailerrors").int64(0, 0), 0);
}
