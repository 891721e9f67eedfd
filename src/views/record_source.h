// The grid's record source: any window of rows by position under the view's filter and sort, without
// loading the list. A position map (the Index of every passing entry in order, 8 bytes a row) is
// built by one query that reads only the sort key; a window then reads its rows by primary key.
#pragma once

#include "listdb/filter_expression.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace orv::views {

// The order of the rows: a field ascending or descending, ties by Index in the same direction;
// an empty field is the table's primary order (Index).
struct RecordOrder {
    std::string field;
    bool descending = false;
};

struct RecordRow {
    std::int64_t index = 0;                         // the entry's Index
    std::vector<std::optional<std::string>> values; // the chosen fields; nullopt for NULL
};

class RecordSource {
public:
    // Throws std::invalid_argument for an unknown field (sort or column).
    RecordSource(sqlite3 *db, listdb::SqlFragment filter, RecordOrder order,
                 std::vector<std::string> columns);

    // Number of rows under the filter (builds the position map on first use).
    std::int64_t size();
    // Rows first .. first+count-1 (fewer at the end; none past it). An entry deleted since the map
    // was built is left out; call reload after changing the list.
    std::vector<RecordRow> window(std::int64_t first, int count);
    // The Index at a position (the grid's current row); nullopt past the end.
    std::optional<std::int64_t> indexAt(std::int64_t position);
    // The position of an entry, for keeping the current row after a reload; nullopt when absent.
    std::optional<std::int64_t> positionOf(std::int64_t index);
    // Forgets the map; the next use rebuilds it.
    void reload() { built_ = false; }

    const std::vector<std::string> &columns() const { return columns_; }

private:
    void build();

    sqlite3 *db_;
    listdb::SqlFragment filter_;
    RecordOrder order_;
    std::vector<std::string> columns_;
    std::string select_; // row by Index
    bool built_ = false;
    std::vector<std::int64_t> map_;
};

// The ORDER BY of an order (text fields compare ignoring letter case). Without walkIndex the key is
// written so that SQLite sorts instead of walking the field's index: under a filter on other fields
// an index walk costs one random row lookup per entry, a pass and a sort are several times faster.
std::string orderByClause(const RecordOrder &order, bool walkIndex = true);

} // namespace orv::views
