// The entries table under a filter: SELECT count(*) and an ordered SELECT of chosen columns.
#include "listdb/filtered_entries.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
std::string whereClause(const SqlFragment &filter) {
    return filter.empty() ? std::string() : " WHERE " + filter.sql;
}

} // namespace

void bindParams(Statement &st, const std::vector<SqlParam> &params) {
    int pos = 0;
    for (const auto &p : params)
        std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
}

std::int64_t countEntries(sqlite3 *db, const SqlFragment &filter) {
    Statement st(db, "SELECT count(*) FROM mailist" + whereClause(filter));
    bindParams(st, filter.params);
    return st.step() ? st.getInt64(0) : 0;
}

Statement selectEntries(sqlite3 *db, const SqlFragment &filter, const std::vector<std::string> &columns,
                        EntryOrder order) {
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns) {
        auto f = findEntryField(c);
        if (!f)
            throw std::invalid_argument("Unknown field " + c);
        list += (list.empty() ? "\"" : ", \"") + std::string(f->name) + "\"";
    }
    // "+Item" keeps SQLite from walking the Item index, which costs one random row lookup per entry;
    // one pass over the table and a sort is several times faster on a large list.
    const char *orderBy =
        order == EntryOrder::Item ? " ORDER BY +\"Item\" COLLATE NOCASE, \"Index\"" : " ORDER BY \"Index\"";
    Statement st(db, "SELECT " + list + " FROM mailist" + whereClause(filter) + orderBy);
    bindParams(st, filter.params);
    return st;
}

void forEachEntry(sqlite3 *db, const SqlFragment &filter, const std::vector<std::string> &columns,
                  EntryOrder order, const std::function<bool(Statement &)> &row) {
    Statement st = selectEntries(db, filter, columns, order);
    while (st.step())
        if (!row(st))
            break;
}

} // namespace orv::listdb
