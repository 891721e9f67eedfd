// Whole tables of the table files read and written in the form both engines share, and the group
// list and name kept beside them as files of the database folder (Cats.txt, DBInfo.ddt).
#include "listdb/database.h"
#include "listdb/sqlite_list_store.h"
#include "listdb/table_cells.h"

#include "core/settings_files.h"

namespace orv::listdb {

namespace {
// Joins the quoted column names in TableDef order. Both readTableRows and writeTableRows use it,
// so cell i of a TableRow is column i.
std::string columnList(const TableDef &def) {
    std::string cols;
    for (const auto &c : def.columns)
        cols += (cols.empty() ? "" : ", ") + quoteIdent(c.name);
    return cols;
}
} // namespace

// Row count of the table, or 0 when the query gives no value.
std::int64_t SqliteListStore::tableRowCount(TableId t) {
    return queryInt(db_.handle(), "SELECT count(*) FROM " + quoteIdent(tableDef(t).schema)).value_or(0);
}

void SqliteListStore::readTableRows(TableId t, const std::function<void(const TableRow &)> &each) {
    const TableDef &def = tableDef(t);
    // Rows come in the order of the table's order column.
    Statement q(db_.handle(), "SELECT " + columnList(def) + " FROM " + quoteIdent(def.schema) + " ORDER BY " +
                                  quoteIdent(tableOrderColumn(t)));
    // Cell kinds are looked up once per table, not once per row.
    std::vector<CellKind> kinds;
    for (const auto &c : def.columns)
        kinds.push_back(cellKind(t, c.name));
    // One row object is reused for every row, so a callback must copy any cells it keeps.
    TableRow row(def.columns.size());
    while (q.step()) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            const int col = static_cast<int>(i);
            // NULL becomes an empty cell.
            if (q.isNull(col)) {
                row[i].reset();
            } else if (kinds[i] == CellKind::Bytes) {
                // Byte cells are read as a blob with an explicit length, so zero bytes inside
                // survive.
                const void *data = sqlite3_column_blob(q.raw(), col);
                row[i] = std::string(static_cast<const char *>(data),
                                     static_cast<size_t>(sqlite3_column_bytes(q.raw(), col)));
            } else {
                // Other cells are read as text and brought to the canonical form of their kind.
                row[i] = canonicalCell(kinds[i], q.getText(col));
            }
        }
        each(row);
    }
}

void SqliteListStore::clearTable(TableId t) {
    const std::string name = quoteIdent(tableDef(t).schema);
    exec(db_.handle(), "DELETE FROM " + name);
    // Each table file keeps its own AUTOINCREMENT counter (none for the daily statistics).
    if (t != TableId::Stats) {
        // The schema name is used both for the table and for the attached file whose
        // sqlite_sequence holds its counter. With that row deleted and the table empty, numbering
        // starts again from 1.
        Statement reset(db_.handle(), "DELETE FROM " + name + ".sqlite_sequence WHERE name = ?");
        reset.bind(1, tableDef(t).schema).run();
    }
}

void SqliteListStore::writeTableRows(TableId t, const std::vector<TableRow> &rows) {
    const TableDef &def = tableDef(t);
    std::string marks;
    // Example: three columns give "?, ?, ?".
    for (size_t i = 0; i < def.columns.size(); ++i)
        marks += i ? ", ?" : "?";
    Statement ins(db_.handle(), "INSERT INTO " + quoteIdent(def.schema) + " (" + columnList(def) +
                                    ") VALUES (" + marks + ")");
    std::vector<bool> bytes;
    for (const auto &c : def.columns)
        bytes.push_back(cellKind(t, c.name) == CellKind::Bytes);
    for (const TableRow &row : rows) {
        // The columns' affinity stores numbers given as text as numbers.
        for (size_t i = 0; i < def.columns.size(); ++i) {
            const int pos = static_cast<int>(i) + 1;
            // Cells past the row's end, or empty ones, are bound as NULL. Texts are bound without
            // copying because rows outlives the run and the reset.
            if (i >= row.size() || !row[i])
                ins.bind(pos, nullptr);
            else if (bytes[i])
                ins.bindBlob(pos, row[i]->data(), static_cast<int>(row[i]->size()));
            else
                ins.bindNoCopy(pos, *row[i]);
        }
        ins.run();
        // The reset between rows lets one prepared statement serve every row.
        ins.reset();
    }
}

ListSideData SqliteListStore::readSideData() {
    ListSideData side;
    // Only a Failed read throws; other results keep whatever readLineList put into side.groups.
    if (core::readLineList(core::fileInFolder(db_.folder(), "Cats.txt"), side.groups) ==
        core::FileRead::Failed)
        throw std::runtime_error("the group list (Cats.txt) cannot be read");
    side.name = ReadDBInfo(db_.folder()).DatabaseName;
    return side;
}

void SqliteListStore::writeSideData(const ListSideData &side) {
    if (!core::writeLineList(core::fileInFolder(db_.folder(), "Cats.txt"), side.groups))
        throw std::runtime_error("the group list (Cats.txt) cannot be written");
    // Read first, so the fields other than the name and the two counts are written back unchanged.
    DBInfo info = ReadDBInfo(db_.folder());
    info.DatabaseName = side.name;
    // Both counts are taken now, after the group list has been written.
    info.Records = static_cast<int>(db_.countEntries());
    info.Groups = static_cast<int>(side.groups.size());
    if (!WriteDBInfo(db_.folder(), info))
        throw std::runtime_error("the database's information file (DBInfo.ddt) cannot be written");
}

} // namespace orv::listdb
