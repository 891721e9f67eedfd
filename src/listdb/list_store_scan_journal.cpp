// What a store that leaves the scan journal to the scan's own file answers when asked for it anyway.
#include "listdb/list_store.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
[[noreturn]] void notKept() {
    throw std::logic_error("the list keeps no scan journal of its own");
}
} // namespace

void ListStore::pruneScanJournal(std::int64_t) {
    notKept();
}

std::optional<int> ListStore::scanRecord(const std::string &) {
    notKept();
}

bool ListStore::addScanRecord(const std::string &, int, std::int64_t) {
    notKept();
}

std::unique_ptr<StoreLock> ListStore::claimScanKey(const std::string &) {
    notKept();
}

} // namespace orv::listdb
