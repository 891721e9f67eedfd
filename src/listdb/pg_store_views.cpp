// The list views' reads on PostgreSQL: the filter's SQL as compiled for the server, values shown as
// the table files show them, long reads through a cursor, and the search hits of each home in one
// table of the list, under the home's own key (other homes never see them).
#include "listdb/pg_list_store.h"

#include "listdb/home_key.h"
#include "listdb/pg_schema.h"
#include "listdb/schema.h"

#include <cctype>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace orv::listdb {

namespace {
std::string whereOf(const SqlFragment &filter) {
    return filter.empty() ? std::string() : " WHERE " + filter.sql;
}

EntryField checkedField(const std::string &name) {
    auto f = findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return *f;
}

// A column as the table files give it: check boxes 1 or 0, dates and times in ISO form.
std::string shown(const EntryField &f) {
    const std::string c = quoteIdent(f.name);
    switch (f.kind) {
    case FieldKind::Boolean:
        return c + "::integer";
    case FieldKind::Date:
        return "to_char(" + c + ", 'YYYY-MM-DD')";
    case FieldKind::DateTime:
        return "to_char(" + c + ", 'YYYY-MM-DD HH24:MI:SS')";
    default:
        return c;
    }
}

std::string selectList(const std::vector<std::string> &columns) {
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns)
        list += (list.empty() ? "" : ", ") + shown(checkedField(c));
    return list;
}

// The key of a column in the order the table files sort it: ASCII letter case ignored, then bytes;
// an empty value first.
std::string sortKey(const EntryField &f) {
    const std::string c = quoteIdent(f.name);
    return f.kind == FieldKind::Text ? pgFolded(c) : c;
}

// walkIndex false: the key written so that no index of the column matches it, and the server sorts.
// A read of every row in a column's order is several times faster so on a large list: walking the
// index visits the rows in its order, one scattered table read each.
std::string orderBy(const EntrySort &order, bool reversed, bool walkIndex = true) {
    const bool desc = order.descending != reversed;
    const char *dir = desc ? " DESC" : "";
    if (order.field.empty())
        return std::string(" ORDER BY \"Index\"") + dir;
    const EntryField f = checkedField(order.field);
    std::string key = sortKey(f);
    if (!walkIndex && f.kind == FieldKind::Text)
        key = "(" + key + " || '')";
    else if (!walkIndex && f.kind == FieldKind::Integer)
        key = "(" + key + " + 0)";
    return " ORDER BY " + key + (desc ? " DESC NULLS LAST" : " NULLS FIRST") + ", \"Index\"" + dir;
}

// The fragment's "$n" moved up by shift (outside quoted texts and names).
std::string shiftParams(const std::string &sql, size_t shift) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            size_t end = i + 1;
            while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end])))
                ++end;
            out += '$' + std::to_string(std::stoul(sql.substr(i + 1, end - i - 1)) + shift);
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

class ResultCursor : public EntryCursor {
public:
    ResultCursor(const PgResult &r, int row) : r_(r), row_(row), text_(static_cast<size_t>(r.columns())) {}
    void at(int row) { row_ = row, fetched_.assign(text_.size(), false); }
    bool isNull(int column) const override { return r_.isNull(row_, column); }
    std::string_view text(int column) const override {
        auto c = static_cast<size_t>(column);
        if (!fetched_[c])
            text_[c] = r_.text(row_, column), fetched_[c] = true;
        return text_[c];
    }

private:
    const PgResult &r_;
    int row_;
    mutable std::vector<std::string> text_;
    mutable std::vector<bool> fetched_;
};

constexpr int kFetchRows = 20000;
// Past the last block a table can have (block numbers are 32 bits): the end of the last slice.
constexpr std::int64_t kLastBlock = 4294967295;
} // namespace

SqlFragment PgListStore::compile(std::string_view expression) {
    return compileFilter(expression, SqlDialect::PostgreSQL);
}

SqlFragment PgListStore::both(const SqlFragment &a, const SqlFragment &b) {
    if (a.empty() || b.empty())
        return a.empty() ? b : a;
    SqlFragment out{"(" + a.sql + ") AND (" + shiftParams(b.sql, a.params.size()) + ")", a.params};
    out.params.insert(out.params.end(), b.params.begin(), b.params.end());
    return out;
}

SqlFragment PgListStore::fieldIs(const std::string &column, const std::optional<std::string> &value) {
    const EntryField f = checkedField(column);
    const std::string c = quoteIdent(f.name);
    if (!value)
        return {c + " IS NULL", {}};
    if (f.kind == FieldKind::Text)
        return {pgFolded(c) + " = orv_fold($1)", {*value}};
    return {shown(f) + " = $1", {*value}};
}

std::int64_t PgListStore::countWhere(const SqlFragment &filter) {
    return connection()
        .exec("SELECT count(*) FROM mailist" + whereOf(filter), pgParams(filter.params))
        .int64(0, 0);
}

void PgListStore::readEntries(const SqlFragment &filter, const std::vector<std::string> &columns,
                              const EntrySort &order, const std::function<bool(const EntryCursor &)> &row) {
    // A cursor hands the rows over a batch at a time, so a read of every entry never holds them all.
    const std::string sql =
        "SELECT " + selectList(columns) + " FROM mailist" + whereOf(filter) + orderBy(order, false);
    PgConnection &c = connection();
    const bool own = !c.inTransaction();
    if (own)
        c.run("BEGIN READ ONLY");
    try {
        c.exec("DECLARE orv_read NO SCROLL CURSOR FOR " + sql, pgParams(filter.params));
        bool more = true;
        while (more) {
            PgResult r = c.exec("FETCH " + std::to_string(kFetchRows) + " FROM orv_read");
            ResultCursor cursor(r, 0);
            for (int i = 0; i < r.rows() && more; ++i) {
                cursor.at(i);
                more = row(cursor);
            }
            more = more && r.rows() == kFetchRows;
        }
        c.run(own ? "COMMIT" : "CLOSE orv_read");
    } catch (...) {
        if (c.alive())
            try {
                c.run(own ? "ROLLBACK" : "CLOSE orv_read");
            } catch (const PgError &) {
                // The caller's transaction failed or the connection broke: the caller meets it.
            }
        throw;
    }
}

std::vector<std::int64_t> PgListStore::orderedIndexes(const SqlFragment &filter, const EntrySort &order,
                                                      bool reversed, std::int64_t limit) {
    PgResult r = connection().exec("SELECT \"Index\" FROM mailist" + whereOf(filter) +
                                       orderBy(order, reversed, limit > 0) +
                                       (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string()),
                                   pgParams(filter.params));
    std::vector<std::int64_t> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(r.int64(i, 0));
    return out;
}

std::vector<EntryValues> PgListStore::entriesByIndex(const std::vector<std::int64_t> &indexes,
                                                     const std::vector<std::string> &columns) {
    if (indexes.empty())
        return {};
    std::string array = "{";
    for (std::int64_t i : indexes)
        array += (array.size() > 1 ? "," : "") + std::to_string(i);
    array += "}";
    PgResult r = connection().exec("SELECT \"Index\", " + selectList(columns) +
                                       " FROM mailist WHERE \"Index\" = ANY($1::bigint[])",
                                   {array});
    std::unordered_map<std::int64_t, int> rowOf;
    for (int i = 0; i < r.rows(); ++i)
        rowOf[r.int64(i, 0)] = i;
    std::vector<EntryValues> out;
    out.reserve(indexes.size());
    for (std::int64_t index : indexes) {
        auto it = rowOf.find(index);
        if (it == rowOf.end())
            continue;
        EntryValues row{index, {}};
        for (int c = 1; c < r.columns(); ++c)
            row.values.push_back(r.isNull(it->second, c) ? std::nullopt
                                                         : std::optional<std::string>(r.text(it->second, c)));
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<std::pair<std::optional<std::string>, std::int64_t>>
PgListStore::valueCounts(const SqlFragment &filter, const std::string &column) {
    const EntryField f = checkedField(column);
    const std::string key = sortKey(f);
    // A text group shows one of its spellings, as the table files' GROUP BY ... NOCASE does.
    const std::string value = f.kind == FieldKind::Text ? "min(" + quoteIdent(f.name) + ")" : shown(f);
    PgResult r = connection().exec("SELECT " + value + ", count(*) FROM mailist" + whereOf(filter) +
                                       " GROUP BY " + key + " ORDER BY " + key + " NULLS FIRST",
                                   pgParams(filter.params));
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> out;
    for (int i = 0; i < r.rows(); ++i)
        out.emplace_back(r.isNull(i, 0) ? std::nullopt : std::optional<std::string>(r.text(i, 0)),
                         r.int64(i, 1));
    return out;
}

// --- search hits ------------------------------------------------------------------------------------

std::string PgListStore::hitsTable() {
    if (!home_)
        throw std::logic_error("the search hits are not open");
    if (hitsMade_ != home_) {
        makePgSearchHitsTable(connection(), *home_);
        hitsMade_ = home_;
    }
    return pgSearchHitsTable(*home_);
}

void PgListStore::openSearchHits(const std::string &file) {
    // The file keeps the key under which the server keeps this home's hits.
    home_ = homeKey(file);
}

void PgListStore::closeSearchHits() {
    home_.reset();
}

SqlFragment PgListStore::searchHitsFilter() {
    return {"\"Index\" IN (SELECT \"Index\" FROM " + hitsTable() + ")", {}};
}

std::int64_t PgListStore::countSearchHits() {
    return connection().exec("SELECT count(*) FROM " + hitsTable()).int64(0, 0);
}

void PgListStore::clearSearchHits() {
    connection().run("TRUNCATE " + hitsTable());
}

void PgListStore::search(const EntrySearch &what, const std::function<void(int)> &progress) {
    auto f = findEntryField(what.column);
    if (!f || f->kind != FieldKind::Text)
        throw std::invalid_argument("Unknown search field " + what.column);
    const std::string hits = hitsTable();
    const std::string column = "m." + quoteIdent(f->name);
    std::string match;
    std::vector<PgValue> params{PgValue(), PgValue()};
    if (what.text.empty()) {
        match = "coalesce(" + column + ", '') = ''";
    } else if (what.matchCase) {
        match = "strpos(" + column + ", $3) > 0";
        params.push_back(what.text);
    } else {
        // Under the "C" collation ILIKE folds ASCII letters only, whatever the server's locale, and
        // costs a fraction of folding each value through orv_fold first.
        match = "(" + column + " COLLATE \"C\") ILIKE $3 ESCAPE '\\'";
        params.push_back(likeContaining(what.text));
    }
    // A new search reads the table in slices of its blocks (each a sequential read of its part); a
    // search within the hits walks them by Index. Ten slices, so the progress moves, under one
    // snapshot: a row that another program moves to another block is still seen once. Inside a
    // caller's transaction (whose snapshot may move) the table is read in one statement.
    const std::string sql =
        what.within
            ? "DELETE FROM " + hits +
                  " h WHERE h.\"Index\" BETWEEN $1::bigint AND $2::bigint AND NOT EXISTS (SELECT 1 FROM "
                  "mailist m WHERE m.\"Index\" = h.\"Index\" AND " +
                  match + ")"
            : "INSERT INTO " + hits + " SELECT " + std::to_string(*home_) +
                  ", m.\"Index\" FROM mailist m WHERE m.ctid >= $1::tid AND m.ctid < $2::tid AND " + match +
                  " ON CONFLICT DO NOTHING";
    PgConnection &c = connection();
    const bool own = !c.inTransaction();
    c.run(own ? "BEGIN ISOLATION LEVEL REPEATABLE READ; SET LOCAL enable_seqscan = off"
              : "SAVEPOINT orv_search");
    try {
        const std::string range =
            what.within ? "SELECT coalesce(min(\"Index\"), 0), coalesce(max(\"Index\"), 0) FROM " + hits
                        : "SELECT 0, pg_relation_size('mailist') / current_setting('block_size')::bigint";
        PgResult bounds = c.exec(range);
        const std::int64_t lo = bounds.int64(0, 0), hi = bounds.int64(0, 1);
        const int slices = own ? 10 : 1;
        for (int k = 0; k < slices; ++k) {
            // Slice k holds lo + span * k / slices up to the next slice's start; the first and the last
            // are open-ended.
            const std::int64_t span = hi - lo + 1;
            const std::int64_t from = lo + span * k / slices, to = lo + span * (k + 1) / slices;
            if (what.within) {
                params[0] = std::to_string(k == 0 ? std::numeric_limits<std::int64_t>::min() : from);
                params[1] =
                    std::to_string(k == slices - 1 ? std::numeric_limits<std::int64_t>::max() : to - 1);
            } else {
                params[0] = "(" + std::to_string(k == 0 ? 0 : from) + ",0)";
                params[1] = "(" + std::to_string(k == slices - 1 ? kLastBlock : to) + ",0)";
            }
            c.exec(sql, params);
            progress(100 * (k + 1) / slices);
        }
        c.run(own ? "COMMIT" : "RELEASE SAVEPOINT orv_search");
    } catch (...) {
        if (c.alive())
            try {
                c.run(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT orv_search; RELEASE SAVEPOINT orv_search");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
        throw;
    }
}

// --- statistics of the views ------------------------------------------------------------------------

std::vector<GroupDayRow> PgListStore::groupDays(const std::string &group, const std::string &from,
                                                const std::string &to) {
    return groupDayRows(
        "SELECT \"Date\"::text, \"Category\", \"Count\" FROM mailsubs WHERE orv_fold(\"Category\") = "
        "orv_fold($1) "
        "AND \"Date\" >= coalesce(nullif($2, '')::date, '-infinity') "
        "AND \"Date\" <= coalesce(nullif($3, '')::date, 'infinity') ORDER BY \"Date\", \"Index\"",
        {group, from, to});
}

std::vector<GroupDayRow> PgListStore::groupRowsByGroup() {
    return groupDayRows("SELECT \"Date\"::text, \"Category\", \"Count\" FROM mailsubs "
                        "ORDER BY orv_fold(\"Category\") COLLATE \"C\", \"Date\", \"Index\"");
}

std::vector<std::pair<std::string, std::int64_t>> PgListStore::groupSizes() {
    PgResult r = connection().exec("SELECT orv_fold(\"Category\"), count(*) FROM mailist GROUP BY 1");
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (int i = 0; i < r.rows(); ++i)
        out.emplace_back(r.text(i, 0), r.int64(i, 1));
    return out;
}

bool PgListStore::setDailyValue(const std::string &date, const std::string &column,
                                const std::variant<std::int64_t, std::string> &value) {
    auto f = std::string_view(column);
    if (f != "Subscribes" && f != "Unsubscribes" && f != "Bounces" && f != "Total" && f != "Notes")
        throw std::invalid_argument("Unknown statistics column " + column);
    PgValue v = std::visit(
        [](const auto &x) -> PgValue {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
                return x;
            else
                return std::to_string(x);
        },
        value);
    return connection()
               .exec("UPDATE mailstat SET " + quoteIdent(column) + " = $1 WHERE \"Date\" = $2::date",
                     {v, date})
               .changes() > 0;
}

bool PgListStore::addDailyRow(const std::string &date) {
    return connection()
               .exec("INSERT INTO mailstat (\"Date\", \"Subscribes\", \"Unsubscribes\", \"Bounces\", "
                     "\"Notes\", "
                     "\"Total\") VALUES ($1::date, 0, 0, 0, '', -1) ON CONFLICT (\"Date\") DO NOTHING",
                     {date})
               .changes() > 0;
}

} // namespace orv::listdb
