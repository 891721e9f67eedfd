// Reading a pass's messages ahead, several per request of the store.
#include "store/read_ahead.h"

#include <algorithm>

namespace orv::store {

ReadAhead::ReadAhead(MailStore &store, std::string folder, const std::vector<StoreItem> &items, Order order)
    : store_(store), folder_(std::move(folder)), items_(items), order_(order) {
    // The count is clamped so that at() never indexes past the listing.
    order_.count = std::min(order_.count, items.size());
}

const StoreItem *ReadAhead::at(size_t place) const {
    // With newestFirst, place 0 is the last of the count: for a count of 3, places 0, 1 and 2 read
    // items 2, 1 and 0.
    const StoreItem &item = items_[order_.newestFirst ? order_.count - 1 - place : place];
    return order_.unreadOnly && !item.unread ? nullptr : &item;
}

std::optional<std::string> ReadAhead::take(const std::string &id) {
    // An id not at the front drops what was read and looks forward from next_; an id not found
    // ahead, such as one taken again, is read alone.
    if (read_.empty() || read_.front().first != id) {
        read_.clear();
        size_t place = next_;
        while (place < order_.count && !(at(place) && at(place)->id == id))
            ++place;
        if (place == order_.count)
            return store_.readItem(folder_, id);
        next_ = place;
        fill();
    }
    std::optional<std::string> bytes = std::move(read_.front().second);
    read_.pop_front();
    return bytes;
}

std::vector<std::string> ReadAhead::batchFrom(size_t &place) const {
    std::vector<std::string> ids;
    std::uint64_t bytes = 0;
    const size_t most = std::max<size_t>(1, store_.readAhead());
    for (; place < order_.count && ids.size() < most; ++place) {
        const StoreItem *item = at(place);
        if (!item)
            continue;
        // The first item is always taken, so a message above kBytes goes alone; skipped places
        // still advance place.
        if (!ids.empty() && bytes + item->size > kBytes)
            break;
        ids.push_back(item->id);
        bytes += item->size;
    }
    return ids;
}

void ReadAhead::fill() {
    std::vector<std::string> ids = batchFrom(next_);
    std::vector<std::optional<std::string>> got = store_.readItems(folder_, ids);
    for (size_t k = 0; k < ids.size(); ++k)
        read_.emplace_back(ids[k], k < got.size() ? std::move(got[k]) : std::nullopt);
    // The next batch is read while the pass handles this one (where the store can).
    size_t after = next_;
    if (std::vector<std::string> soon = batchFrom(after); !soon.empty())
        store_.readItemsSoon(folder_, soon);
}

} // namespace orv::store
