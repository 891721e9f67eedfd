// `orvantis db create URI`: the list's tables made in a database of the test server, the password
// taken out of the URI and kept apart from Settings.ini, a database that holds a list refused.
#include "listdb/pg_connection.h"
#include "listdb/pg_schema.h"
#include "support/cli_runner.h"
#include "support/postgres.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
