// Per-instance search hits: one attached file per database folder, named by a hash of that folder.
#include "views/search_hits.h"

#include "listdb/database.h"
#include "listdb/sql.h"

#include <cstdio>

namespace orv::views {

SearchHits::SearchHits(listdb::Database &db, std::string settingsFolder)
    : db_(db), settingsFolder_(std::move(settingsFolder)) {}

SearchHits::~SearchHits() {
    if (db_.handle())
        detach();
}

std::string SearchHits::fileFor(const std::string &settingsFolder, const std::string &databaseFolder) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : databaseFolder) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[48];
    std::snprintf(name, sizeof name, "SearchHits-%016llx.db", static_cast<unsigned long long>(h));
    return settingsFolder + name;
}

void SearchHits::attach() {
    const std::string &folder = db_.folder();
    if (!attachedFolder_.empty() && attachedFolder_ == folder)
        return;
    detach();
    try {
        open(folder);
    } catch (const listdb::SqlError &) {
        remake(folder);
    }
}

void SearchHits::detach() {
    if (attachedFolder_.empty())
        return;
    sqlite3_exec(db_.handle(), "DETACH DATABASE orvhits", nullptr, nullptr, nullptr);
    attachedFolder_.clear();
}

// A file a crash or a stray write left damaged holds nothing worth keeping: made anew, empty.
void SearchHits::remake(const std::string &folder) {
    detach();
    const std::string file = fileFor(settingsFolder_, folder);
    for (const char *suffix : {"", "-journal"})
        std::remove((file + suffix).c_str());
    open(folder);
}

void SearchHits::open(const std::string &folder) {
    sqlite3 *db = db_.handle();
    listdb::Statement at(db, "ATTACH DATABASE ?1 AS orvhits");
    at.bind(1, fileFor(settingsFolder_, folder));
    at.run();
    attachedFolder_ = folder;
    // Hits are cheap to find again: no sync to disk on every search, and the rollback journal kept in
    // memory (a new search over 1,000,000 old hits no longer copies them to a journal file first).
    listdb::exec(db, "PRAGMA orvhits.synchronous=OFF");
    listdb::exec(db, "PRAGMA orvhits.journal_mode=MEMORY");
    listdb::exec(db, "CREATE TABLE IF NOT EXISTS orvhits.hits(\"Index\" INTEGER PRIMARY KEY)");
    listdb::exec(db, "CREATE TABLE IF NOT EXISTS orvhits.about(DBFolder TEXT)");
    listdb::Statement about(db, "INSERT INTO orvhits.about(DBFolder) SELECT ?1 WHERE NOT EXISTS "
                                "(SELECT 1 FROM orvhits.about)");
    about.bind(1, folder);
    about.run();
}

listdb::SqlFragment SearchHits::filter() {
    attach();
    return {"\"Index\" IN (SELECT \"Index\" FROM orvhits.hits)", {}};
}

std::int64_t SearchHits::count() {
    attach();
    return listdb::queryInt(db_.handle(), "SELECT count(*) FROM orvhits.hits").value_or(0);
}

void SearchHits::clear() {
    attach();
    try {
        listdb::exec(db_.handle(), "DELETE FROM orvhits.hits");
    } catch (const listdb::SqlError &) {
        const std::string folder = attachedFolder_; // detaching forgets it
        remake(folder);
    }
}

} // namespace orv::views
