// A home folder with settings, logs, a scripted operator and a closed database, for the tests of
// opening, creating, upgrading and repairing; plus raw SQLite helpers to build files by hand.
#pragma once

#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/open_database.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace orv::test {

struct DbHome {
    TempDir home;
    ScriptedOperator op;
    core::Progress progress{op};
    core::Settings settings{home.path(), home.path() + "Config/"};
    core::Logs logs;
    listdb::Database db;
    listdb::Services ctx{op, progress, &settings, &logs};

    DbHome() {
        std::filesystem::create_directories(home.path() + "Config");
        logs.setAppPath(home.path());
    }
    std::string dbFolder() const { return home.path() + "DB/"; }
};

// Runs SQL on a file directly (creating it), failing the test on an error.
inline void sqlOnFile(const std::string &file, const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg << " in " << sql;
}

// The single value of a query on the open database.
inline std::string queryText(listdb::Database &db, const std::string &sql) {
    listdb::Statement st(db.handle(), sql);
    return st.step() ? st.getText(0) : std::string("<no row>");
}

} // namespace orv::test
