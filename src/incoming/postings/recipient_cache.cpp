// The recipient cache of member postings.
#include "incoming/postings/recipient_cache.h"

#include "core/text.h"
#include "listdb/sql.h"

#include <algorithm>

namespace orv::incoming {

RecipientCache::Stamp RecipientCache::stamp() const {
    Stamp s;
    s.changes = sqlite3_total_changes64(db_);
    // The schema that holds the entries table (an attached table file), whose data version moves
    // whenever another connection commits to it.
    std::string schema = "main";
    {
        listdb::Statement q(db_, "SELECT schema FROM pragma_table_list WHERE name = 'mailist'");
        if (q.step())
            schema = q.getText(0);
    }
    listdb::Statement v(db_, "PRAGMA \"" + schema + "\".data_version");
    if (v.step())
        s.version = v.getInt64(0);
    return s;
}

void RecipientCache::clear() {
    lbcache.clear();
    edtCachedGroup.clear();
    wholeList_ = false;
}

void RecipientCache::LoadCacheEntries(const std::string &group) {
    const std::string key = group.empty() ? "ALL" : core::upperAscii(group);
    Stamp now;
    try {
        now = stamp();
    } catch (const listdb::SqlError &) {
        clear();
        return;
    }
    if (!edtCachedGroup.empty() && edtCachedGroup == key && wholeList_ == group.empty() && now == loadedAt_)
        return;
    clear();
    ++loads_;
    try {
        std::vector<std::string> items;
        listdb::Statement q(db_, group.empty() ? "SELECT Item FROM mailist"
                                               : "SELECT Item, Category FROM mailist");
        while (q.step()) {
            if (!group.empty() && core::upperAscii(q.getText(1)) != key)
                continue;
            std::string item = q.getText(0);
            if (!item.empty())
                items.push_back(std::move(item));
        }
        // Sorted ignoring letter case, each address once (the first of its spellings kept).
        std::vector<std::pair<std::string, std::string>> keyed;
        keyed.reserve(items.size());
        for (std::string &i : items)
            keyed.emplace_back(core::lowerAscii(i), std::move(i));
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            if (i == 0 || keyed[i].first != keyed[i - 1].first)
                lbcache.push_back(std::move(keyed[i].second));
        edtCachedGroup = key;
        wholeList_ = group.empty();
        loadedAt_ = now;
    } catch (const listdb::SqlError &) {
        clear();
    }
}

} // namespace orv::incoming
