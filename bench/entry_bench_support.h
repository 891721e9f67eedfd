// What the entry benchmarks share: large entries tables written straight with SQL, and a list
// session (settings, logs, database, statistics, entry operations) opened on a folder the way the
// front ends open it.
#pragma once

#include "bench_support.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace orv::bench {

// An empty database of every table in the folder (created when missing).
inline void createDatabase(const std::string &folder) {
    std::filesystem::create_directories(folder);
    listdb::CreateTables(folder, listdb::TableChoice::All);
}

// Appends n entries to the folder's entries table in one transaction; row(i) gives address and group.
inline void fillEntries(const std::string &folder, int n,
                        const std::function<std::pair<std::string, std::string>(int)> &row, int bounces = 0) {
    sqlite3 *db = listdb::openFileConnection(folder + "mailist.DAT", false);
    {
        listdb::Transaction tx(db);
        listdb::Statement ins(
            db, "INSERT INTO mailist (Item, Category, Bounces, Name, Salutation, SendRights, "
                "Status, NewUser, SearchHit, Tagged, PlainText, InsertDate) "
                "VALUES (?, ?, ?, 'Member', 'Member', 1, -1, 1, 0, 0, 0, '2024-05-01 10:00:00')");
        for (int i = 0; i < n; ++i) {
            auto [item, group] = row(i);
            ins.bindAll(item, group, bounces);
            ins.run();
            ins.reset();
        }
        tx.commit();
    }
    listdb::closeConnection(db);
    // The table is written back to disk before anything is timed, so that no run waits behind it.
    ::sync();
}

// Copies every file of one database folder into another (emptied first).
inline void copyDatabase(const std::string &from, const std::string &to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto &e : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(e.path(), to + e.path().filename().string());
}

// The settings, logs (log.txt kept, as by default), database and entry operations of one folder.
struct ListSession {
    YesOperator op;
    core::Progress progress{op};
    core::Settings settings;
    core::Logs logs;
    listdb::Database db;
    listdb::Statistics stats{db, &logs};
    std::unique_ptr<listdb::EntryOperations> ops;

    ListSession(const std::string &home, const std::string &folder) : settings(home, home) {
        settings.Cats = {"Default"};
        for (int g = 0; g < 20; ++g)
            settings.Cats.push_back("group" + std::to_string(g));
        logs.setDatabaseFolder(folder);
        logs.setMaintainLog(true);
        db.setFolder(folder);
        db.Opentables();
        db.EntryCount = db.countEntries();
        ops = std::make_unique<listdb::EntryOperations>(
            listdb::Services{op, progress, &settings, &logs, &db, &stats});
    }
};

} // namespace orv::bench
