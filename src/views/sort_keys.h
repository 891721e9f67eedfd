// The sort keys of the grid's background build: the Index and the sort field of each passing entry,
// read a chunk at a time (so the list's read lock is let go between chunks), then ordered here as
// the engine orders "ORDER BY field [COLLATE NOCASE], Index": NULL first, numbers by value, then
// text (ASCII letters folded for NOCASE), then blobs, ties by Index.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv::views {

class SortKeys {
public:
    explicit SortKeys(bool nocase) : nocase_(nocase) {}

    void reserve(std::size_t rows) { keys_.reserve(rows); }
    // Adds the row of st: the Index in column 0, the key in column 1.
    void add(sqlite3_stmt *st);
    std::size_t size() const { return keys_.size(); }
    // What was added so far, and back to it (a chunk read again after it was cut short).
    struct Mark {
        std::size_t keys = 0, bytes = 0;
    };
    Mark mark() const { return {keys_.size(), bytes_.size()}; }
    void rollback(Mark m) {
        keys_.resize(m.keys);
        bytes_.resize(m.bytes);
    }

    // The last count Index values of the order (ascending, or descending when descending), last
    // row first; leaves the keys as they were for ordered().
    std::vector<std::int64_t> last(std::size_t count, bool descending);
    // Keeps only the keys of the last count rows of the order (a running choice of the last rows).
    void keepLast(std::size_t count, bool descending);
    // Every Index in order; the keys are used up.
    std::vector<std::int64_t> ordered(bool descending);

private:
    enum Class : std::uint8_t { Null, Number, Text, Blob };
    // 24 bytes a row: a million entries sort in 24 MB and their texts.
    struct Key {
        std::int64_t index = 0;
        std::int64_t value = 0;   // an integer, a real's bits, or where a text or blob starts in bytes_
        std::uint32_t length = 0; // of a text or blob
        Class cls = Null;
        bool isReal = false;
    };
    bool less(const Key &a, const Key &b) const;
    // Whether a comes after b in the order (the last rows first).
    bool later(const Key &a, const Key &b, bool descending) const {
        return descending ? less(a, b) : less(b, a);
    }
    int compareValues(const Key &a, const Key &b) const;

    bool nocase_;
    std::vector<Key> keys_;
    std::string bytes_; // the texts and blobs, one after another
};

} // namespace orv::views
