// Per-home search hits, kept by the list's store: one file per database folder, named by a hash of
// that folder (on a server the file holds the home's key for them).
#include "views/search_hits.h"

#include "core/logs.h"
#include "listdb/database.h"
#include "listdb/list_store.h"
#include "listdb/sql.h"

#include <cstdio>

namespace orv::views {

SearchHits::SearchHits(listdb::Database &db, std::string settingsFolder)
    : db_(db), settingsFolder_(std::move(settingsFolder)) {}

SearchHits::~SearchHits() {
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
    } catch (const std::exception &) {
        remake(folder);
    }
}

void SearchHits::detach() {
    if (attachedFolder_.empty())
        return;
    try {
        db_.store().closeSearchHits();
    } catch (const std::exception &) {
        core::debugCaught("SearchHits::detach");
    }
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
    db_.store().openSearchHits(fileFor(settingsFolder_, folder));
    attachedFolder_ = folder;
}

listdb::SqlFragment SearchHits::filter() {
    attach();
    return db_.store().searchHitsFilter();
}

std::int64_t SearchHits::count() {
    attach();
    return db_.store().countSearchHits();
}

void SearchHits::clear() {
    attach();
    try {
        db_.store().clearSearchHits();
    } catch (const listdb::SqlError &) {
        // Only a damaged file: a server that failed keeps the home's hits and key for the next try.
        const std::string folder = attachedFolder_; // detaching forgets it
        remake(folder);
    }
}

} // namespace orv::views
