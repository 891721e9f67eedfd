// Reading the entries table through a filter expression: the count from SQL and a walk over the
// passing entries in a fixed order, both with the filter's values bound.
#pragma once

#include "listdb/filter_expression.h"
#include "listdb/list_store.h"
#include "listdb/sql.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::listdb {

// The table's order: by address, letter case ignored (its index on Item), ties by Index; or by Index.
enum class EntryOrder { Item, Index };

// Binds a filter's values to the statement's first parameters (the filter's "?"s come first).
void bindParams(Statement &st, const std::vector<SqlParam> &params);

// Number of entries passing the filter (every entry for an empty one).
std::int64_t countEntries(sqlite3 *db, const SqlFragment &filter);

// Calls row(statement) for each passing entry with the given columns selected in the given order
// (column 0 is the first name given); row returns false to stop the walk. Column names are checked
// against the entries table (letter case ignored; std::invalid_argument for an unknown one).
void forEachEntry(sqlite3 *db, const SqlFragment &filter, const std::vector<std::string> &columns,
                  EntryOrder order, const std::function<bool(Statement &)> &row);

// The SELECT that forEachEntry runs, with its values bound, for callers that step it themselves.
Statement selectEntries(sqlite3 *db, const SqlFragment &filter, const std::vector<std::string> &columns,
                        EntryOrder order);

// The ORDER BY of an order (text ignoring ASCII letter case). Without walkIndex the key is written so
// that SQLite sorts instead of walking the field's index: under a filter on other fields an index walk
// costs one random row lookup per entry, a pass and a sort are several times faster.
// std::invalid_argument for an unknown field.
std::string sqliteOrderBy(const EntrySort &order, bool walkIndex = true);

} // namespace orv::listdb
