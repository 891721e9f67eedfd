// The entries under a filter in a display order, chosen fields only, as tab-separated lines: one
// streamed read, since a listing needs no positions (`orvantis list`, `view`, `search`).
#pragma once

#include "listdb/filter_expression.h"
#include "listdb/list_store.h"
#include "views/record_source.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::views {

// Appends each entry's line, ending in '\n', to out (tabs and line breaks inside a value become
// blanks, so the columns hold); spill(out) runs whenever out has grown past 64 KiB and should empty
// it. fields are names from the entry field list (std::invalid_argument otherwise).
void listEntries(listdb::ListStore &store, const listdb::SqlFragment &filter, const RecordOrder &order,
                 const std::vector<std::string> &fields, std::string &out,
                 const std::function<void(std::string &)> &spill);

} // namespace orv::views
