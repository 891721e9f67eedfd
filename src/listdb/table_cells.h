// The kinds of the list tables' values, by which a row moves between engines in one text form
// (see TableRow) and is written out canonically for a list's checksum.
#pragma once

#include "listdb/list_store.h"
#include "listdb/schema.h"

#include <string>

namespace orv::listdb {

enum class CellKind { Integer, Boolean, Text, Date, DateTime, Bytes };

// The kind of a column of one of the list tables (kOpenOrder).
CellKind cellKind(TableId t, const std::string &column);

// The column that orders the table's rows: "Index", or "Date" for the daily statistics.
const char *tableOrderColumn(TableId t);

// The value as read from a typeless store, put in the shared form: booleans as "0"/"1", an empty
// date as NULL, a date-time without its time at midnight.
TableCell canonicalCell(CellKind kind, TableCell value);

// One row as a line of text (values tab-separated, NULL as \N, tab, line end and backslash escaped,
// bytes in hexadecimal), the form a list's checksum is taken over.
std::string canonicalLine(TableId t, const TableRow &row);

} // namespace orv::listdb
