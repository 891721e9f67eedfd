// A whole list copied from one store to another (a database folder, a PostgreSQL database): every
// table row by row with its Index, the group list and the name, in one transaction of the target,
// checked by reading the target back.
#pragma once

#include "core/progress.h"
#include "listdb/list_store.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orv::listdb {

// A copy that did not take place: the target holds a list (without replace), the operator
// cancelled, or the target read back differs from the source. The target is left as it was.
class ListCopyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ListCopyResult {
    std::vector<std::pair<std::string, std::int64_t>> rows; // table name, rows copied
    std::size_t groups = 0;
    std::string name;
    std::string checksum; // "sha256:" and 64 hexadecimal digits, over the tables' rows
};

// The rows a list holds in all its tables.
std::int64_t listRowCount(ListStore &store);

// The checksum of the list's tables: SHA-256 over the canonical text of every row, table by table
// in kOpenOrder, rows in key order. Equal lists give equal checksums on either engine.
std::string listChecksum(ListStore &store);

// Copies `from` into `to`. A target that holds rows is refused unless replace, which empties it
// first. Progress (cancellable) through progress. Throws ListCopyError, or the engines' errors.
ListCopyResult copyList(ListStore &from, ListStore &to, bool replace, core::Progress &progress);

} // namespace orv::listdb
