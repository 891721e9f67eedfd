// The entries under a filter in a display order, chosen fields only, as tab-separated lines: one
// streamed statement, since a listing needs no positions (`orvantis list`, `view`, `search`).
#pragma once

#include "listdb/filter_expression.h"
#include "listdb/sql.h"
#include "views/record_source.h"

#include <string>
#include <vector>

namespace orv::views {

class EntryListing {
public:
    // fields are names from the entry field list.
    EntryListing(sqlite3 *db, const listdb::SqlFragment &filter, const RecordOrder &order,
                 const std::vector<std::string> &fields);

    // Appends the next entry's line, ending in '\n' (tabs and line breaks inside a value become
    // blanks, so the columns hold); false after the last entry.
    bool next(std::string &out);

private:
    listdb::Statement st_;
    int columns_;
};

} // namespace orv::views
