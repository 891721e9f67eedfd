// The list database's tables: one SQLite file per table, attached into one connection under the
// table's name; the columns, defaults and indexes of each, and the statements that create them.
#pragma once

#include <sqlite3.h>

#include <array>
#include <string>
#include <vector>

namespace orv::listdb {

enum class TableId { Entries, Stats, MailLog, GroupStats, Schedule, SendList };

struct ColumnDef {
    const char *name;
    const char *decl; // type, collation, default: what follows the quoted name in CREATE TABLE
};

struct IndexDef {
    const char *name;
    const char *columns; // column list, collations included
    bool unique;
};

struct TableDef {
    TableId id;
    const char *schema; // attach name, also the table's name inside its file
    const char *file;   // file name in the database folder ("" for the send list: it is chosen per sending)
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

const TableDef &tableDef(TableId id);

// The five tables in the order they are opened and closed: entries, statistics, mail log,
// group statistics, schedule.
inline constexpr std::array<TableId, 5> kOpenOrder = {TableId::Entries, TableId::Stats, TableId::MailLog,
                                                      TableId::GroupStats, TableId::Schedule};
// The order in which CreateTables creates them.
inline constexpr std::array<TableId, 5> kCreateOrder = {TableId::Entries, TableId::MailLog, TableId::Stats,
                                                        TableId::Schedule, TableId::GroupStats};

// Schema name of the send list in the connection.
inline constexpr const char *kSendListSchema = "sendlist";

// CREATE TABLE for the table inside the given attached schema (e.g. "mailist"), and its indexes.
std::string createTableSql(const TableDef &t, const std::string &schema);
std::vector<std::string> createIndexSql(const TableDef &t, const std::string &schema);

// Creates the table with its indexes in the attached schema (or "main" of a connection on the file),
// in one transaction. Existing tables are left untouched.
void createTableIn(sqlite3 *db, const std::string &schema, TableId id);

// Double-quotes an identifier (names are ours, never the operator's, but "Index" is a keyword).
std::string quoteIdent(const std::string &name);

} // namespace orv::listdb
