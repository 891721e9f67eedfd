// Creation of table files with their fields, defaults and indexes, in WAL mode.
#include "listdb/create_tables.h"

#include "listdb/database.h"

#include <filesystem>
#include <system_error>

namespace orv::listdb {

namespace {
bool chosen(TableId t, TableChoice which) {
    switch (which) {
    case TableChoice::All: return true;
    case TableChoice::StatsOnly: return t == TableId::Stats;
    case TableChoice::AddedLast:
        return t == TableId::MailLog || t == TableId::Schedule || t == TableId::GroupStats;
    }
    return false;
}

void removeFiles(const std::string &path) {
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path + suffix, ec);
}
} // namespace

void CreateTables(const std::string &folder, TableChoice which) {
    const std::string dir = withSlash(folder);
    for (TableId t : kCreateOrder) {
        if (!chosen(t, which) || !findFileIgnoringCase(dir, tableDef(t).file).empty())
            continue;
        const std::string path = dir + tableDef(t).file;
        sqlite3 *db = nullptr;
        try {
            db = openFileConnection(path, true);
            exec(db, "PRAGMA journal_mode=WAL");
            createTableIn(db, "main", t);
            closeConnection(db);
        } catch (...) {
            closeConnection(db);
            removeFiles(path);
            throw;
        }
    }
}

} // namespace orv::listdb
