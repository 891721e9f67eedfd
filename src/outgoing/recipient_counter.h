// Counting the entries a recipient choice names on a thread of its own, over a connection of its own,
// so that a window stays responsive however long the list is.
#pragma once

#include "listdb/filter_expression.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv::listdb {
class Database;
}

namespace orv::outgoing {

// What a count found: the number of entries, or why it could not be counted.
struct RecipientCount {
    std::int64_t count = 0;
    std::string error; // empty when counted
};

// Made and started on the front end's thread, which owns db. One count at a time: starting another
// drops the one still running (its result is never reported).
class RecipientCounter {
public:
    // Called on the counting thread with the ticket start returned.
    using Done = std::function<void(std::uint64_t ticket, const RecipientCount &result)>;

    explicit RecipientCounter(listdb::Database &db);
    ~RecipientCounter(); // interrupts and waits for a count still running
    RecipientCounter(const RecipientCounter &) = delete;
    RecipientCounter &operator=(const RecipientCounter &) = delete;

    // Counts the entries passing the list view's filter expression (every entry for an empty one).
    // Where no connection of its own can be had (a list held exclusively or in memory) it counts on
    // this thread and reports before returning.
    std::uint64_t start(const std::string &filter, Done done);
    // Counts under a selection that only this program's connection can read (the search's own hits,
    // a small table): on this thread, reported before returning.
    std::uint64_t countHere(const listdb::SqlFragment &filter, Done done);

private:
    void stop();
    struct Running;
    listdb::Database &db_;
    std::uint64_t tickets_ = 0;
    std::unique_ptr<Running> running_;
};

} // namespace orv::outgoing
