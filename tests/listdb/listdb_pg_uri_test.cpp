// Connection URIs of lists on PostgreSQL: told from folders, their password taken out.
#include "listdb/open_server_list.h"
#include "listdb/pg_uri.h"

#include <gtest/gtest.h>

using namespace orv::listdb;

TEST(PgUri, TheUriIsToldFromAFolder) {
    EXPECT_TRUE(isPostgresUri("postgresql://list@db.example.com/orvantis"));
    EXPECT_TRUE(isPostgresUri(" PostgreSQL://list@db/x"));
    EXPECT_TRUE(isPostgresUri("postgres://db/x"));
    EXPECT_FALSE(isPostgresUri("/home/ann/lists/postgresql"));
    EXPECT_FALSE(isPostgresUri("%/DB"));
    EXPECT_FALSE(isPostgresUri(""));
}

TEST(PgUri, ThePasswordIsTakenOut) {
    struct Case {
        std::string in, uri;
        std::optional<std::string> password;
    } cases[] = {
        {"postgresql://list:s3cret@db.example.com:5433/orv?sslmode=verify-full",
         "postgresql://list@db.example.com:5433/orv?sslmode=verify-full", "s3cret"},
        {"postgresql://list:p%40ss%3Aword@db/orv", "postgresql://list@db/orv", "p@ss:word"},
        {"postgresql://list:@db/orv", "postgresql://list@db/orv", ""},
        {"postgresql://list@db/orv", "postgresql://list@db/orv", std::nullopt},
        {"postgresql://db:5432/orv", "postgresql://db:5432/orv", std::nullopt},
        {"postgresql://list:pw@db", "postgresql://list@db", "pw"},
    };
    for (const auto &c : cases) {
        PgUri u = splitPassword(c.in);
        EXPECT_EQ(u.uri, c.uri) << c.in;
        EXPECT_EQ(u.password, c.password) << c.in;
    }
    EXPECT_THROW(splitPassword("postgresql://list@db/orv?password=s3cret"), std::invalid_argument);
    EXPECT_EQ(pgSecretName("postgresql://list@db/orv"), "PostgreSQL postgresql://list@db/orv");
}

// What a caption or message shows of a stored database never holds a password, in either place.
TEST(PgUri, ShownWithoutAPassword) {
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"postgresql://list:s3cret@db:5433/orv?sslmode=verify-full",
         "postgresql://list@db:5433/orv?sslmode=verify-full"},
        {"postgresql://list@db/orv?password=s3cret&sslmode=require",
         "postgresql://list@db/orv?password=***&sslmode=require"},
        {"postgresql://list:a@db/orv?Password=b", "postgresql://list@db/orv?Password=***"},
        {"/home/ann/lists/DB", "/home/ann/lists/DB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uriForDisplay(c.in), c.shown) << c.in;
}

// Each list on a server gets its own folder of per-operator files in the home.
TEST(PgUri, LocalFolderPerServerList) {
    const std::string a = serverListFolder("/home/ann/Config/", "postgresql://list@db:5432/orv");
    EXPECT_EQ(a.rfind("/home/ann/Config/lists/list_db_5432_orv-", 0), 0u) << a;
    EXPECT_EQ(a.back(), '/');
    EXPECT_NE(a, serverListFolder("/home/ann/Config/", "postgresql://list@db:5432/orv2"));
    EXPECT_NE(a, serverListFolder("/home/ann/Config/", "postgresql://list@db:5432/orv?x"));
}
