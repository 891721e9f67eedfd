// Whole tables of a PostgreSQL list read (through a cursor, in slices) and written (with COPY) in
// the form both engines share, and the group list and name kept in the database beside them.
#include "listdb/db_folder.h"
#include "listdb/pg_copy_text.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"
#include "listdb/table_cells.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
constexpr int kFetchRows = 2000;

// A column as read: booleans as 0/1, dates and times in ISO form (the session's DateStyle), binary
// values in hexadecimal, decoded below.
std::string selectedColumn(TableId t, const ColumnDef &c) {
    const std::string name = quoteIdent(c.name);
    switch (cellKind(t, c.name)) {
    case CellKind::Boolean:
        return name + "::integer::text";
    case CellKind::Bytes:
        return "encode(" + name + ", 'hex')";
    default:
        return name + "::text";
    }
}

std::string fromHex(const std::string &hex) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    return out;
}

// Runs fn inside the open transaction, or in one of its own (a cursor lives in a transaction).
template <class F> void inTransaction(PgConnection &c, F fn) {
    if (c.inTransaction()) {
        fn();
        return;
    }
    c.run("BEGIN");
    try {
        fn();
        c.run("COMMIT");
    } catch (...) {
        if (c.alive())
            try {
                c.run("ROLLBACK");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
        throw;
    }
}
} // namespace

std::int64_t PgListStore::tableRowCount(TableId t) {
    return connection().exec("SELECT count(*) FROM " + quoteIdent(tableDef(t).schema)).int64(0, 0);
}

void PgListStore::readTableRows(TableId t, const std::function<void(const TableRow &)> &each) {
    const TableDef &def = tableDef(t);
    std::string cols;
    std::vector<CellKind> kinds;
    for (const auto &c : def.columns) {
        cols += (cols.empty() ? "" : ", ") + selectedColumn(t, c);
        kinds.push_back(cellKind(t, c.name));
    }
    PgConnection &c = connection();
    inTransaction(c, [&] {
        c.run("DECLARE orv_rows NO SCROLL CURSOR FOR SELECT " + cols + " FROM " + quoteIdent(def.schema) +
              " ORDER BY " + quoteIdent(tableOrderColumn(t)));
        TableRow row(kinds.size());
        for (;;) {
            PgResult r = c.exec("FETCH " + std::to_string(kFetchRows) + " FROM orv_rows");
            for (int i = 0; i < r.rows(); ++i) {
                for (size_t k = 0; k < kinds.size(); ++k) {
                    const int col = static_cast<int>(k);
                    if (r.isNull(i, col))
                        row[k].reset();
                    else
                        row[k] = kinds[k] == CellKind::Bytes ? fromHex(r.text(i, col)) : r.text(i, col);
                }
                each(row);
            }
            if (r.rows() < kFetchRows)
                break;
        }
        c.run("CLOSE orv_rows");
    });
}

void PgListStore::clearTable(TableId t) {
    connection().run("TRUNCATE " + quoteIdent(tableDef(t).schema) + " RESTART IDENTITY");
}

void PgListStore::writeTableRows(TableId t, const std::vector<TableRow> &rows) {
    if (rows.empty())
        return;
    const TableDef &def = tableDef(t);
    std::string cols;
    std::vector<CellKind> kinds;
    for (const auto &c : def.columns) {
        cols += (cols.empty() ? "" : ", ") + quoteIdent(c.name);
        kinds.push_back(cellKind(t, c.name));
    }
    std::string data;
    for (const TableRow &row : rows) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (k)
                data += '\t';
            appendCopyValue(data, k < row.size() ? row[k] : TableCell(), kinds[k] == CellKind::Bytes);
        }
        data += '\n';
    }
    PgConnection &c = connection();
    c.copyIn("COPY " + quoteIdent(def.schema) + " (" + cols + ") FROM STDIN", data);
    // Rows came with their Index: the next one the table gives follows the last.
    if (t != TableId::Stats)
        c.exec("SELECT setval(pg_get_serial_sequence($1, 'Index'), "
               "(SELECT coalesce(max(\"Index\"), 0) + 1 FROM " +
                   quoteIdent(def.schema) + "), false)",
               {std::string(def.schema)});
}

ListSideData PgListStore::readSideData() {
    ListSideData side;
    PgConnection &c = connection();
    PgResult groups = c.exec("SELECT \"Category\" FROM mailcats ORDER BY \"Position\"");
    for (int i = 0; i < groups.rows(); ++i)
        side.groups.push_back(groups.text(i, 0));
    PgResult name = c.exec("SELECT \"Value\" FROM orvantis_info WHERE \"Key\" = 'DatabaseName'");
    side.name = name.rows() ? name.text(0, 0) : DBInfo{}.DatabaseName;
    return side;
}

void PgListStore::writeSideData(const ListSideData &side) {
    PgConnection &c = connection();
    inTransaction(c, [&] {
        c.run("DELETE FROM mailcats");
        // A group is listed once, whatever its letter case: a repeat in the list is left out.
        for (size_t i = 0; i < side.groups.size(); ++i)
            c.exec("INSERT INTO mailcats (\"Position\", \"Category\") VALUES ($1, $2) ON CONFLICT DO NOTHING",
                   {pgValue(static_cast<int>(i) + 1), side.groups[i]});
        c.exec("INSERT INTO orvantis_info (\"Key\", \"Value\") VALUES ('DatabaseName', $1) "
               "ON CONFLICT (\"Key\") DO UPDATE SET \"Value\" = excluded.\"Value\"",
               {side.name});
        c.exec("INSERT INTO orvantis_info (\"Key\", \"Value\") VALUES ($1, '1') ON CONFLICT (\"Key\") DO "
               "NOTHING",
               {std::string(kPgGroupsKeptKey)});
    });
}

} // namespace orv::listdb
