// The PostgreSQL connection on a private server: the password kept apart from the URI, values that
// travel only as bound parameters, the SQLSTATE of a failure, and a lost connection told apart.
#include "listdb/pg_connection.h"
#include "support/postgres.h"

#include <gtest/gtest.h>

using namespace orv::listdb;
using orv::test::Postgres;
using orv::test::sharedPostgres;

TEST(PgConnection, ThePasswordGoesApartFromTheUriAndAWrongOneIsRefused) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    PgConnection c(uri, Postgres::password());
    EXPECT_EQ(c.serverVersion() / 10000, 15);
    EXPECT_NE(c.serverVersionText().find("PostgreSQL 15"), std::string::npos);

    try {
        PgConnection wrong(uri, "not-the-password");
        FAIL() << "a wrong password was accepted";
    } catch (const PgError &e) {
        EXPECT_NE(std::string(e.what()).find("password authentication failed"), std::string::npos)
            << e.what();
        EXPECT_TRUE(e.connectionLost());
    }
}

TEST(PgConnection, ValuesAreBoundAndFailuresCarryTheirSqlState) {
    Postgres &pg = sharedPostgres();
    PgConnection c(pg.newDatabase(), Postgres::password());
    c.run("CREATE TABLE t (k text PRIMARY KEY, n bigint, b boolean)");
    const std::string hostile = "o'brien'); DROP TABLE t; --\xc3\xa9";
    c.exec("INSERT INTO t VALUES ($1, $2, $3)", {hostile, pgValue(std::int64_t{1} << 40), pgValue(true)});
    PgResult r = c.exec("SELECT k, n, b, NULL FROM t WHERE k = $1", {hostile});
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.text(0, 0), hostile);
    EXPECT_EQ(r.int64(0, 1), std::int64_t{1} << 40);
    EXPECT_TRUE(r.boolean(0, 2));
    EXPECT_TRUE(r.isNull(0, 3));
    EXPECT_EQ(r.text(0, 3), "");
    EXPECT_EQ(c.exec("UPDATE t SET n = n + 1").changes(), 1);

    try {
        c.exec("INSERT INTO t VALUES ($1, 0, false)", {hostile});
        FAIL() << "a duplicate key was accepted";
    } catch (const PgError &e) {
        EXPECT_EQ(e.sqlState(), "23505"); // unique violation
        EXPECT_FALSE(e.retryable());
        EXPECT_FALSE(e.connectionLost());
    }
    // A failed statement inside a transaction is told, and the transaction is rolled back whole.
    c.run("BEGIN");
    c.exec("INSERT INTO t VALUES ('second', 2, false)");
    EXPECT_THROW(c.exec("SELECT 1/0"), PgError);
    EXPECT_TRUE(c.inTransaction());
    c.run("ROLLBACK");
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.exec("SELECT count(*) FROM t").int64(0, 0), 1);
}

// Last in this file: it restarts the process's server.
TEST(PgConnection, AServerRestartIsALostConnectionAndANewOneWorks) {
    Postgres &pg = sharedPostgres();
    const std::string uri = pg.newDatabase();
    PgConnection before(uri, Postgres::password());
    pg.stop();
    pg.start();
    try {
        before.exec("SELECT 1");
        FAIL() << "a statement on a connection the server closed succeeded";
    } catch (const PgError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.what() << " [" << e.sqlState() << "]";
    }
    EXPECT_FALSE(before.alive());
    PgConnection after(uri, Postgres::password());
    EXPECT_EQ(after.exec("SELECT 41 + 1").int64(0, 0), 42);
}
