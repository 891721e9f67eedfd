// The list's tables on PostgreSQL: a list of the layout before the sort indexes (or before the scan
// journal) is brought up to date with its rows kept (and its fold made cheaper), and the indexes
// serve the grid's orders, the lookups by address and the journal's pruning.
#include "listdb/pg_connection.h"
#include "listdb/pg_schema.h"
#include "support/postgres.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace orv::listdb;
using orv::test::Postgres;
using orv::test::sharedPostgres;

namespace {

// The plan of a statement with sorting and whole-table reads made as dear as the server allows: a
// plan that still sorts or scans found no index to serve it.
std::string planOf(PgConnection &c, const std::string &sql) {
    c.run("SET enable_sort = off; SET enable_seqscan = off");
    PgResult r = c.exec("EXPLAIN " + sql);
    std::string plan;
    for (int i = 0; i < r.rows(); ++i)
        plan += r.text(i, 0) + "\n";
    return plan;
}

std::string entries(PgConnection &c) {
    PgResult r =
        c.exec("SELECT \"Index\" || '|' || coalesce(\"Item\", '-') || '|' || coalesce(\"Name\", '-') "
               "FROM mailist ORDER BY \"Index\"");
    std::string out;
    for (int i = 0; i < r.rows(); ++i)
        out += r.text(i, 0) + "\n";
    return out;
}

} // namespace

TEST(PgSchema, AListOfVersionTwoGetsTheSortIndexesAndKeepsItsRows) {
    Postgres &pg = sharedPostgres();
    PgConnection c(pg.newDatabase(), Postgres::password());
    createPgSchema(c);
    // The indexes as version 2 made them.
    c.run("DROP INDEX \"mailist_ByItem\", \"mailist_ByName\", \"mailist_ByCategory\", \"mailist_ByBounce\"; "
          "CREATE INDEX \"mailist_ByCategory\" ON mailist (orv_fold(\"Category\")); "
          "CREATE INDEX \"mailist_ByBounce\" ON mailist (\"Bounces\"); "
          "CREATE INDEX \"mailist_ByItem\" ON mailist (orv_fold(\"Item\"), \"Index\"); "
          "CREATE INDEX \"mailist_ByName\" ON mailist (orv_fold(\"Name\")); "
          "UPDATE orvantis_info SET \"Value\" = '2' WHERE \"Key\" = 'SchemaVersion'");
    // The fold as the first layouts wrote it.
    c.run("CREATE OR REPLACE FUNCTION orv_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE "
          "STRICT AS $$ SELECT translate(t, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') $$");
    c.run("INSERT INTO mailist (\"Item\", \"Name\", \"Category\") VALUES ('Ann@Example.com', 'Ann', 'News'), "
          "(NULL, 'Bob', NULL), ('cy@example.com', NULL, 'news'); "
          "INSERT INTO mailerrors (\"Line\") VALUES ('ADD x@@example.com')");
    const std::string before = entries(c);

    upgradePgSchema(c);
    EXPECT_EQ(pgSchemaVersion(c), kPgSchemaVersion);
    EXPECT_EQ(entries(c), before);
    EXPECT_EQ(c.exec("SELECT count(*) FROM mailerrors").int64(0, 0), 1);
    PgResult indexes = c.exec("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'mailist' "
                              "AND indexname IN ('mailist_ByItem', 'mailist_ByName', 'mailist_ByCategory', "
                              "'mailist_ByBounce') ORDER BY 1");
    ASSERT_EQ(indexes.rows(), 4);
    for (int i = 0; i < indexes.rows(); ++i)
        EXPECT_NE(indexes.text(i, 1).find("NULLS FIRST, \"Index\")"), std::string::npos)
            << indexes.text(i, 1);

    // The fold is replaced by its cheaper form, with the same results: ASCII letters only.
    EXPECT_NE(c.exec("SELECT prosrc FROM pg_proc WHERE proname = 'orv_fold'").text(0, 0).find("lower"),
              std::string::npos);
    EXPECT_EQ(c.exec("SELECT orv_fold('ÀÉÎ Straße ABCxyz @ Ǆ')").text(0, 0), "ÀÉÎ straße abcxyz @ Ǆ");
    EXPECT_EQ(
        c.exec("SELECT count(*) FROM mailist WHERE orv_fold(\"Item\") COLLATE \"C\" = 'ann@example.com'")
            .int64(0, 0),
        1);

    // Upgrading again finds nothing to do.
    upgradePgSchema(c);
    EXPECT_EQ(entries(c), before);
}

TEST(PgSchema, AListOfVersionThreeGetsTheScanJournalAndKeepsItsRows) {
    Postgres &pg = sharedPostgres();
    PgConnection c(pg.newDatabase(), Postgres::password());
    createPgSchema(c);
    c.run("DROP TABLE mailscan; UPDATE orvantis_info SET \"Value\" = '3' WHERE \"Key\" = 'SchemaVersion'; "
          "INSERT INTO mailist (\"Item\", \"Name\") VALUES ('ann@example.com', 'Ann')");
    const std::string before = entries(c);

    upgradePgSchema(c);
    EXPECT_EQ(pgSchemaVersion(c), kPgSchemaVersion);
    EXPECT_EQ(entries(c), before);
    c.run("INSERT INTO mailscan (\"MessageKey\", \"Outcome\", \"Acted\") VALUES ('id:a sha256:00', 4, 1)");
    EXPECT_THROW(c.run("INSERT INTO mailscan (\"MessageKey\", \"Outcome\", \"Acted\") VALUES "
                       "('id:a sha256:00', 4, 2)"),
                 PgError)
        << "one record a key";
    const std::string plan = planOf(c, "DELETE FROM mailscan WHERE \"Acted\" < 100");
    EXPECT_NE(plan.find("mailscan_ByActed"), std::string::npos) << plan;
}

TEST(PgSchema, TheIndexesServeTheGridsOrdersAndTheLookups) {
    Postgres &pg = sharedPostgres();
    PgConnection c(pg.newDatabase(), Postgres::password());
    createPgSchema(c);
    for (const std::string &column : std::vector<std::string>{"Item", "Name", "Category"}) {
        const std::string key = pgFolded("\"" + column + "\"");
        for (const std::string &order : std::vector<std::string>{key + " NULLS FIRST, \"Index\"",
                                                                 key + " DESC NULLS LAST, \"Index\" DESC"}) {
            const std::string plan =
                planOf(c, "SELECT \"Index\" FROM mailist ORDER BY " + order + " LIMIT 60");
            EXPECT_EQ(plan.find("Sort"), std::string::npos) << order << "\n" << plan;
        }
        const std::string plan = planOf(c, "SELECT \"Index\" FROM mailist WHERE " + key +
                                               " = orv_fold('x') ORDER BY \"Index\" LIMIT 1");
        EXPECT_NE(plan.find("mailist_By" + column), std::string::npos) << column << "\n" << plan;
    }
    for (const char *order :
         {"\"Bounces\" NULLS FIRST, \"Index\"", "\"Bounces\" DESC NULLS LAST, \"Index\" DESC"}) {
        const std::string plan =
            planOf(c, std::string("SELECT \"Index\" FROM mailist ORDER BY ") + order + " LIMIT 60");
        EXPECT_EQ(plan.find("Sort"), std::string::npos) << order << "\n" << plan;
    }
}

TEST(PgSchema, AListOfVersionThreeGetsTheChangeTriggersAndKeepsItsRows) {
    Postgres &pg = sharedPostgres();
    PgConnection c(pg.newDatabase(), Postgres::password());
    createPgSchema(c);
    // The layout as version 3 made it: no triggers.
    const char *triggers = "SELECT tgrelid::regclass::text FROM pg_trigger WHERE tgname LIKE 'orv\\_%' "
                           "AND NOT tgisinternal ORDER BY 1";
    c.run("DROP FUNCTION orv_announce_change() CASCADE; "
          "UPDATE orvantis_info SET \"Value\" = '3' WHERE \"Key\" = 'SchemaVersion'");
    ASSERT_EQ(c.exec(triggers).rows(), 0);
    c.run("INSERT INTO mailist (\"Item\", \"Name\", \"Category\") VALUES ('Ann@Example.com', 'Ann', 'News'), "
          "(NULL, 'Bob', NULL)");
    const std::string before = entries(c);

    upgradePgSchema(c);
    EXPECT_EQ(pgSchemaVersion(c), kPgSchemaVersion);
    EXPECT_EQ(entries(c), before);
    PgResult made = c.exec(triggers);
    std::vector<std::string> tables;
    for (int i = 0; i < made.rows(); ++i)
        tables.push_back(made.text(i, 0));
    EXPECT_EQ(tables, (std::vector<std::string>{"mailist", "mailschd", "mailstat", "mailsubs"}));

    // The triggers announce on the part's channel once the change commits.
    PgConnection listener(pg.uri(c.exec("SELECT current_database()").text(0, 0)), Postgres::password());
    listener.run("LISTEN orv_entries");
    c.run("UPDATE mailist SET \"Bounces\" = 1");
    std::vector<PgNotification> arrived;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived.empty() && std::chrono::steady_clock::now() < deadline) {
        arrived = listener.notifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].channel, "orv_entries");
    EXPECT_EQ(arrived[0].senderPid, c.backendPid());
}
