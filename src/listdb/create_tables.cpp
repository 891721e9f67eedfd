// Creation of table files with their fields, defaults and indexes, with the rollback journal.
#include "listdb/create_tables.h"

#include "listdb/database.h"
#include "listdb/db_folder.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace orv::listdb {

namespace {
bool chosen(TableId t, TableChoice which) {
    switch (which) {
    case TableChoice::All:
        return true;
    case TableChoice::StatsOnly:
        return t == TableId::Stats;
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
    // A creation that fails takes back every file it made, so that a half-made database (an
    // entries table without the others) is never left to be taken for an older one.
    std::vector<std::string> made;
    for (TableId t : kCreateOrder) {
        if (!chosen(t, which) || !findTableFile(dir, tableDef(t).file).empty())
            continue;
        if (std::string empty = findFileIgnoringCase(dir, tableDef(t).file); !empty.empty())
            removeFiles(empty); // a zero-byte file in its place holds nothing
        const std::string path = dir + tableDef(t).file;
        try {
            Connection db(path, true);
            made.push_back(path);
            exec(db, std::string("PRAGMA journal_mode=") + kJournalMode);
            createTableIn(db, "main", t);
        } catch (...) {
            for (const auto &m : made)
                removeFiles(m);
            throw;
        }
    }
    // A new database has its information file at once, so it is known by its name (in the recent
    // list, by another program) before the first save, not taken for an older format.
    std::error_code ec;
    if (which == TableChoice::All && !made.empty() && !std::filesystem::exists(dir + "DBInfo.ddt", ec))
        WriteDBInfo(dir, DBInfo{});
}

} // namespace orv::listdb
