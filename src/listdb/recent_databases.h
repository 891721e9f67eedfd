// The recent-databases list (recent.txt in the settings folder) and the items of the "Recent
// Databases" menu built from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orv::listdb {

struct RecentMenuItem {
    std::string caption; // DatabaseName + " (" + folder + ")", or the folder alone
    std::string folder;  // the item's hint: the folder to open
};

struct RecentMenu {
    std::vector<RecentMenuItem> items;
    bool enabled = false; // more than one item (the first is the open database)
};

class RecentDatabases {
public:
    static constexpr size_t kMaxEntries = 10;
    using ContainsDatabase = std::function<bool(const std::string &folder)>;
    using NameOf = std::function<std::string(const std::string &folder)>;
    using MenuListener = std::function<void(const RecentMenu &)>;

    // containsDatabase decides pruning; nameOf gives a folder's database name (empty when none)
    // and may throw, which skips that item. Defaults: databaseexistsindirectory and GetDBName.
    RecentDatabases(ContainsDatabase containsDatabase = {}, NameOf nameOf = {});

    // Fills the list from a recent.txt (most recent first, at most 10); a missing file leaves it empty.
    void load(const std::string &file);
    // Writes the list, one folder a line; false on failure.
    bool save(const std::string &file) const;

    // Puts a folder at the top: an equal entry (letter case ignored) is removed first, the list keeps
    // at most 10 entries. Rebuilds the menu without pruning.
    void AddPathToRecent(const std::string &folder);
    // With Prune, drops every folder that no longer holds a database. Returns the menu items and
    // hands them to the menu listener.
    RecentMenu UpdateRecentList(bool Prune);

    const std::vector<std::string> &folders() const { return folders_; }
    void setMenuListener(MenuListener listener) { listener_ = std::move(listener); }

private:
    std::vector<std::string> folders_;
    ContainsDatabase containsDatabase_;
    NameOf nameOf_;
    MenuListener listener_;
};

// The DatabaseName of the folder's DBInfo.ddt; empty when the folder has none.
std::string GetDBName(const std::string &folder);

// recent.txt of a settings folder (ending with "/").
inline std::string recentListFile(const std::string &settingsFolder) {
    return settingsFolder + "recent.txt";
}

} // namespace orv::listdb
