// Connection URIs of lists on PostgreSQL: told from folders, their password taken out.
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
