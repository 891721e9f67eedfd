// The list database on either engine, for the tests that run on both: the table files of a folder,
// or a new database of the test process's PostgreSQL server with the list's tables, put in as the
// list's store. The engine is the test's parameter:
//
//   INSTANTIATE_TEST_SUITE_P(Engines, MyTest, orv::test::kEngines, orv::test::engineName);
#pragma once

#include "listdb/database.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"
#include "support/postgres.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orv::test {

enum class Engine { SQLite, PostgreSQL };

inline const auto kEngines = ::testing::Values(Engine::SQLite, Engine::PostgreSQL);

inline std::string engineName(const ::testing::TestParamInfo<Engine> &info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// A new PostgreSQL database with the list's tables; its URI (the password is Postgres::password()).
inline std::string newPostgresList() {
    std::string uri = sharedPostgres().newDatabase();
    listdb::PgConnection c(uri, Postgres::password());
    listdb::createPgSchema(c);
    return uri;
}

// For Engine::PostgreSQL, puts a new PostgreSQL list in as db's store; nothing for SQLite.
inline void useEngine(listdb::Database &db, Engine engine) {
    if (engine == Engine::PostgreSQL)
        db.useStore(std::make_unique<listdb::PgListStore>(newPostgresList(), Postgres::password()));
}

} // namespace orv::test
