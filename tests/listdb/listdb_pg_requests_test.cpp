// Requests on a list kept on PostgreSQL when the server or the connection goes away: the request
// fails cleanly and the next one reaches the server again.
#include "entry_fixture.h"

using namespace orv;
using namespace orv::test;

namespace {
struct PgRequests : EntryFixture {
    Engine engine() const override { return Engine::PostgreSQL; }
};
} // namespace

// Between requests: the request that finds no server fails at its start (as one that finds the
// list locked), the first one after the restart reconnects.
TEST_F(PgRequests, AServerRestartBetweenRequests) {
    EXPECT_EQ(add("ann@example.com", "news"), listdb::result::kEntered);
    pg.reset();
    sharedPostgres().stop();
    try {
        add("bob@example.com", "news");
        FAIL() << "a request without a server did not fail";
    } catch (const listdb::PgError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    sharedPostgres().start();
    pg = std::make_unique<listdb::PgConnection>(pgUri, Postgres::password());
    EXPECT_EQ(add("cy@example.com", "news"), listdb::result::kEntered);
    EXPECT_EQ(entries(), (std::vector<std::string>{"ann@example.com|news", "cy@example.com|news"}));
    EXPECT_EQ(stats.dailyRows().at(0).Subscribes, 2);
}

// Inside a request (the server ends the session as it writes): the request fails with its line on
// the error list, nothing of it is kept, and the next request reconnects.
TEST_F(PgRequests, AConnectionLostInsideARequest) {
    seed("bob@example.com", "news");
    runSql("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
           "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$; "
           "CREATE TRIGGER cut BEFORE INSERT OR UPDATE OR DELETE ON mailist FOR EACH ROW EXECUTE FUNCTION "
           "cut()");
    std::vector<listdb::RequestOutcome> outcomes = {
        ops->insertentry({.Email = "cy@example.com", .Group = "news"}).at(0),
        ops->insertentry({.Add = false, .Email = "bob@example.com"}).at(0),
        ops->processbounce("bob@example.com", ""),
    };
    for (const auto &o : outcomes)
        EXPECT_TRUE(o.failed()) << o.address << ": " << o.result;
    EXPECT_EQ(fileLines("Errors.txt"),
              (std::vector<std::string>{"ADD cy@example.com news", "REMOVE bob@example.com",
                                        "REMOVE bob@example.com"}));
    runSql("DROP TRIGGER cut ON mailist");
    EXPECT_EQ(add("dee@example.com", "news"), listdb::result::kEntered);
    EXPECT_EQ(entries(), (std::vector<std::string>{"bob@example.com|news", "dee@example.com|news"}));
    EXPECT_EQ(stats.dailyRows().at(0).Subscribes, 1);
}
