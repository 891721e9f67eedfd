// The recipients of member postings: the sorted addresses of the group last forwarded to, kept between
// postings and rebuilt when another group is asked for or the entries table changed meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::listdb {
class Database;
}

namespace orv::incoming {

class RecipientCache {
public:
    explicit RecipientCache(listdb::Database &db) : db_(db) {}

    // Fills lbcache for the group (upper-cased; empty = the whole list, shown as "ALL" but never taken
    // for a group named ALL). Reused when the same group was loaded last and no entry was added,
    // removed or changed since, by this program or another; errors leave the cache empty.
    void LoadCacheEntries(const std::string &group);

    // Forgets the cache (the next load walks the table again).
    void clear();

    std::vector<std::string> lbcache; // sorted, duplicates (letter case ignored) dropped
    std::string edtCachedGroup;       // the upper-cased group, "ALL", or empty without a cache

    // How many times the table was walked (for the tests of the reuse rule).
    int loads() const { return loads_; }

private:
    listdb::Database &db_;
    // The entries' version at the load (nullopt: unknown, so never reused).
    std::optional<std::string> loadedAt_;
    bool wholeList_ = false;
    int loads_ = 0;
};

} // namespace orv::incoming
