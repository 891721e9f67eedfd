// The entries as tab-separated lines (see entry_listing.h).
#include "views/entry_listing.h"

#include "listdb/filtered_entries.h"
#include "listdb/schema.h"

namespace orv::views {

namespace {
std::string selectText(const listdb::SqlFragment &filter, const RecordOrder &order,
                       const std::vector<std::string> &fields) {
    std::string list;
    for (const auto &f : fields)
        list += (list.empty() ? "" : ", ") + listdb::quoteIdent(f);
    return "SELECT " + list + " FROM mailist" + (filter.empty() ? std::string() : " WHERE " + filter.sql) +
           orderByClause(order, filter.empty());
}
} // namespace

EntryListing::EntryListing(sqlite3 *db, const listdb::SqlFragment &filter, const RecordOrder &order,
                           const std::vector<std::string> &fields)
    : st_(db, selectText(filter, order, fields)), columns_(static_cast<int>(fields.size())) {
    listdb::bindParams(st_, filter.params);
}

bool EntryListing::next(std::string &out) {
    if (!st_.step())
        return false;
    for (int c = 0; c < columns_; ++c) {
        if (c > 0)
            out += '\t';
        for (char ch : st_.getText(c))
            out += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
    }
    out += '\n';
    return true;
}

} // namespace orv::views
