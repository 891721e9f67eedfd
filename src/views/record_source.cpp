// The position map: one ordered SELECT of Index under the filter. For the indexed sort fields
// (Item, Name, Category, Bounces) SQLite walks the index, which holds Index already.
#include "views/record_source.h"

#include "listdb/schema.h"
#include "listdb/sql.h"

#include <algorithm>
#include <stdexcept>

namespace orv::views {

namespace {
std::string checkedField(const std::string &name) {
    auto f = listdb::findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return f->name;
}

void bindFilter(listdb::Statement &st, const listdb::SqlFragment &filter) {
    int pos = 0;
    for (const auto &p : filter.params)
        std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
}
} // namespace

std::string orderByClause(const RecordOrder &order, bool walkIndex) {
    const char *dir = order.descending ? " DESC" : "";
    if (order.field.empty())
        return std::string(" ORDER BY \"Index\"") + dir;
    auto f = listdb::findEntryField(order.field);
    if (!f)
        throw std::invalid_argument("Unknown field " + order.field);
    std::string key = (walkIndex ? "" : "+") + listdb::quoteIdent(f->name);
    if (f->kind == listdb::FieldKind::Text)
        key += " COLLATE NOCASE";
    return " ORDER BY " + key + dir + ", \"Index\"" + dir;
}

RecordSource::RecordSource(sqlite3 *db, listdb::SqlFragment filter, RecordOrder order,
                           std::vector<std::string> columns)
    : db_(db), filter_(std::move(filter)), order_(std::move(order)) {
    if (!order_.field.empty())
        order_.field = checkedField(order_.field);
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns) {
        columns_.push_back(checkedField(c));
        list += (list.empty() ? "" : ", ") + listdb::quoteIdent(columns_.back());
    }
    select_ = "SELECT " + list + " FROM mailist WHERE \"Index\" = ?1";
}

void RecordSource::build() {
    map_.clear();
    std::string sql = "SELECT \"Index\" FROM mailist";
    if (!filter_.empty())
        sql += " WHERE " + filter_.sql;
    sql += orderByClause(order_, filter_.empty());
    listdb::Statement st(db_, sql);
    bindFilter(st, filter_);
    while (st.step())
        map_.push_back(st.getInt64(0));
    built_ = true;
}

std::int64_t RecordSource::size() {
    if (!built_)
        build();
    return static_cast<std::int64_t>(map_.size());
}

std::optional<std::int64_t> RecordSource::indexAt(std::int64_t position) {
    if (position < 0 || position >= size())
        return std::nullopt;
    return map_[static_cast<size_t>(position)];
}

std::optional<std::int64_t> RecordSource::positionOf(std::int64_t index) {
    size();
    for (size_t i = 0; i < map_.size(); ++i)
        if (map_[i] == index)
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

std::vector<RecordRow> RecordSource::window(std::int64_t first, int count) {
    std::vector<RecordRow> out;
    const std::int64_t n = size();
    if (first < 0 || count <= 0 || first >= n)
        return out;
    const std::int64_t last = std::min<std::int64_t>(n, first + count);
    out.reserve(static_cast<size_t>(last - first));
    listdb::Statement st(db_, select_);
    const int cols = static_cast<int>(columns_.size());
    for (std::int64_t p = first; p < last; ++p) {
        st.reset();
        st.bind(1, map_[static_cast<size_t>(p)]);
        if (!st.step())
            continue;
        RecordRow row;
        row.index = map_[static_cast<size_t>(p)];
        row.values.reserve(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
            row.values.push_back(st.getOptText(c));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace orv::views
