// The recipient cache of member postings.
#include "incoming/postings/recipient_cache.h"

#include "core/text.h"
#include "listdb/database.h"

#include <algorithm>

namespace orv::incoming {

void RecipientCache::clear() {
    lbcache.clear();
    edtCachedGroup.clear();
    wholeList_ = false;
}

void RecipientCache::LoadCacheEntries(const std::string &group) {
    // An empty group becomes the key "ALL", and wholeList_ separately records that the whole list
    // was asked for. A group named "all", upper-cased to the same key, therefore never reuses a
    // whole-list load or the other way round.
    const std::string key = group.empty() ? "ALL" : core::upperAscii(group);
    std::optional<std::string> now;
    try {
        now = db_.store().entriesVersion();
    } catch (const std::exception &) {
        // If the version cannot be read, the cache is left empty and nothing is loaded.
        clear();
        return;
    }
    // Reuse needs all of these: a cached group, the same key, the same whole-list flag, and a
    // known version equal to the one seen at the last load. A nullopt version always forces a
    // walk.
    if (!edtCachedGroup.empty() && edtCachedGroup == key && wholeList_ == group.empty() && now &&
        now == loadedAt_)
        return;
    clear();
    // Counted before the walk, so a walk that throws still counts as a load.
    ++loads_;
    try {
        std::vector<std::string> items = db_.store().entryAddresses(group.empty() ? nullptr : &group);
        // Sorted ignoring letter case, each address once (the first of its spellings kept).
        std::vector<std::pair<std::string, std::string>> keyed;
        keyed.reserve(items.size());
        for (std::string &i : items)
            keyed.emplace_back(core::lowerAscii(i), std::move(i));
        // A stable sort on the lower-cased key keeps the store's order among spellings that differ
        // only in case, so "Bob@x" followed by "bob@x" keeps "Bob@x".
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            if (i == 0 || keyed[i].first != keyed[i - 1].first)
                lbcache.push_back(std::move(keyed[i].second));
        // Set only after the whole list is built. The catch below empties any partly filled
        // lbcache.
        edtCachedGroup = key;
        wholeList_ = group.empty();
        loadedAt_ = now;
    } catch (const std::exception &) {
        clear();
    }
}

} // namespace orv::incoming
