// The printed list's contents: the chosen fields of every entry in address order, read with
// progress before any page is laid out, so the print dialog never waits behind the progress window.
#pragma once

#include "listdb/services.h"
#include "views/export_list.h"

#include "listdb/list_store.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::views {

struct PrintTable {
    std::vector<std::string> headings;          // the chosen fields' captions ("E-mail", "Group", ...)
    std::vector<std::vector<std::string>> rows; // one per entry, a value per heading
};

// The entries table's rows with the ticked fields; nullopt when the operator cancelled the reading.
std::optional<PrintTable> readPrintTable(listdb::Services &ctx, listdb::ListStore &store,
                                         const ExportFields &fields);

} // namespace orv::views
