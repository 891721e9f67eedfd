// Keeping the recent-databases list: loading, saving, moving a folder to the top, pruning, menu items.
#include "listdb/recent_databases.h"
#include "core/logs.h"

#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/db_folder.h"
#include "listdb/pg_uri.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orv::listdb {

namespace {
bool equalIgnoringCase(const std::string &a, const std::string &b) {
    // Only ASCII letters are folded. Any other byte must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

} // namespace

std::string GetDBName(const std::string &folder) {
    // A PostgreSQL URI or a folder without DBInfo.ddt (its name matched in any letter case) gives
    // "". ReadDBInfo failures propagate to the caller.
    if (isPostgresUri(folder)) // not asked of the server while a menu is built
        return "";
    if (core::findFileIgnoringCase(folder, "DBInfo.ddt").empty())
        return "";
    return listdb::ReadDBInfo(folder).DatabaseName;
}

RecentDatabases::RecentDatabases(ContainsDatabase containsDatabase, NameOf nameOf)
    : containsDatabase_(containsDatabase ? std::move(containsDatabase)
                                         : ContainsDatabase([](const std::string &f) {
                                               // A list on a server stays listed: pruning never connects.
                                               return isPostgresUri(f) || databaseexistsindirectory(f);
                                           })),
      nameOf_(nameOf ? std::move(nameOf) : NameOf(GetDBName)) {}

void RecentDatabases::load(const std::string &file) {
    folders_.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // Blank lines are skipped and not counted. Reading stops after 10 kept lines, or at once when
    // the file cannot be opened.
    while (folders_.size() < kMaxEntries && std::getline(in, line)) {
        line = core::trim(line);
        if (!line.empty())
            folders_.push_back(line);
    }
}

bool RecentDatabases::save(const std::string &file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto &f : folders_)
        out << f << "\n";
    // The flush comes before the stream test, so a failed final write is reported as false.
    out.flush();
    return static_cast<bool>(out);
}

void RecentDatabases::AddPathToRecent(const std::string &folder) {
    if (folder.empty())
        return;
    // Removing any equal entry first means a folder already listed just moves to the top. Trimming
    // to 9 beforehand keeps the list at 10 after the insert.
    std::erase_if(folders_, [&](const std::string &f) { return equalIgnoringCase(f, folder); });
    if (folders_.size() >= kMaxEntries)
        folders_.resize(kMaxEntries - 1);
    folders_.insert(folders_.begin(), folder);
    UpdateRecentList(false);
}

RecentMenu RecentDatabases::UpdateRecentList(bool Prune) {
    if (Prune)
        std::erase_if(folders_, [&](const std::string &f) {
            try {
                return !containsDatabase_(f);
            } catch (...) {
                return false; // an unreadable folder stays listed
            }
        });
    RecentMenu menu;
    for (const auto &folder : folders_) {
        try {
            std::string name = nameOf_(folder);
            // For example, a folder "/data/sales" named "Sales" gives "Sales (/data/sales)"; an
            // empty name shows the folder alone.
            menu.items.push_back({name.empty() ? folder : name + " (" + folder + ")", folder});
        } catch (...) {
            // an entry that fails is left out of the menu
            core::debugCaught("GetRecentMenu");
        }
    }
    // The menu is enabled only when more than one item made it past nameOf_; entries that threw
    // are not counted.
    menu.enabled = menu.items.size() > 1;
    if (listener_)
        listener_(menu);
    return menu;
}

} // namespace orv::listdb
