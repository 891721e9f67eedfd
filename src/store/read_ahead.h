// A pass's messages read several per request of the store (a remote store answers many in one round
// trip) and handed to the pass one at a time, in the order it visits them.
#pragma once

#include "store/mail_store.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::store {

class ReadAhead {
public:
    // The pass takes the first `count` of `items` (the store's listing, which must outlive the
    // reader), newest (last listed) first or oldest first, the unread ones only or all. Each batch
    // read asks the store to read the next one meanwhile (readItemsSoon).
    struct Order {
        size_t count;
        bool newestFirst = false;
        bool unreadOnly = false;
    };
    ReadAhead(MailStore &store, std::string folder, const std::vector<StoreItem> &items, Order order);

    // The message of the item `id` (nullopt when it has gone). Taking the items in their order
    // reads them ahead, up to the store's count and kBytes at a time (a larger message alone); an
    // item taken out of order is read alone. Throws MailStoreError.
    std::optional<std::string> take(const std::string &id);

    static constexpr std::uint64_t kBytes = 8 << 20;

private:
    void fill();
    // The ids of the batch read from a place in the order on; place moves past it.
    std::vector<std::string> batchFrom(size_t &place) const;
    // The item at a place in the pass's order; null when the pass passes over it.
    const StoreItem *at(size_t place) const;

    MailStore &store_;
    std::string folder_;
    const std::vector<StoreItem> &items_;
    Order order_;
    size_t next_ = 0; // the first place in the order not read yet
    std::deque<std::pair<std::string, std::optional<std::string>>> read_;
};

} // namespace orv::store
