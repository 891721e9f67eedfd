// The list views' reads on the table files: the filter's SQL as compiled for SQLite, the search hits in
// a small table file of this home attached to the list connection.
#include "listdb/sqlite_list_store.h"

#include "listdb/database.h"
#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace orv::listdb {

namespace {
// Builds the SELECT list from field names. Each name is checked against the entry fields and
// written in the field's own spelling through quoteIdent, so caller text never reaches the SQL as
// given. It throws on an empty list or on any unknown name.
std::string checkedColumns(const std::vector<std::string> &columns) {
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns) {
        auto f = findEntryField(c);
        if (!f)
            throw std::invalid_argument("Unknown field " + c);
        // The separator goes in only once the list holds a column, so one column gives no leading
        // comma and {Item, Name} gives the quoted Item, a comma, then the quoted Name.
        list += (list.empty() ? "" : ", ") + quoteIdent(f->name);
    }
    return list;
}

// An empty filter adds no WHERE at all, so the statement reads the whole table. The fragment's
// parameters are not bound here; each caller binds them after preparing.
std::string whereOf(const SqlFragment &filter) {
    return filter.empty() ? std::string() : " WHERE " + filter.sql;
}

// False both for an unknown name and for a field that is not text, so search rejects either with
// one check.
bool isTextColumn(const std::string &column) {
    auto f = findEntryField(column);
    return f && f->kind == FieldKind::Text;
}

// Exposes the current row of a stepping Statement to a row callback without copying. A view from
// text() points into SQLite's own buffer and holds only until the statement steps again or is
// reset.
class StatementCursor : public EntryCursor {
public:
    explicit StatementCursor(Statement &st) : st_(st) {}
    bool isNull(int column) const override { return sqlite3_column_type(st_.raw(), column) == SQLITE_NULL; }
    std::string_view text(int column) const override {
        // The text is fetched before its byte count, so the length matches the converted text. A
        // NULL column yields a null pointer and an empty view, so callers tell NULL from empty
        // text through isNull.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st_.raw(), column));
        return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(st_.raw(), column)))
                 : std::string_view();
    }

private:
    Statement &st_;
};

// Must match the schema name given in ATTACH below; searchHitsFilter builds its subquery from it.
const char *kHits = "orvhits";
} // namespace

// With no field the order is Index alone. Otherwise Index follows as a tie-breaker in the same
// direction, so equal values keep a fixed order. With walkIndex false, the leading "+" turns the
// column into an expression, so SQLite cannot walk its index and sorts after a scan. For Name,
// descending, no walk, the result is ORDER BY +(quoted Name) COLLATE NOCASE DESC, "Index" DESC.
std::string sqliteOrderBy(const EntrySort &order, bool walkIndex) {
    const char *dir = order.descending ? " DESC" : "";
    if (order.field.empty())
        return std::string(" ORDER BY \"Index\"") + dir;
    auto f = findEntryField(order.field);
    if (!f)
        throw std::invalid_argument("Unknown field " + order.field);
    std::string key = (walkIndex ? "" : "+") + quoteIdent(f->name);
    if (f->kind == FieldKind::Text)
        key += " COLLATE NOCASE";
    return " ORDER BY " + key + dir + ", \"Index\"" + dir;
}

SqlFragment SqliteListStore::compile(std::string_view expression) {
    return compileFilter(expression, SqlDialect::SQLite);
}

// An empty side yields the other side unchanged, or an empty fragment if both are empty. The
// parentheses keep an OR inside either side from binding across the AND. Parameters are appended
// a's first, in the order their SQL appears.
SqlFragment SqliteListStore::both(const SqlFragment &a, const SqlFragment &b) {
    if (a.empty() || b.empty())
        return a.empty() ? b : a;
    SqlFragment out{"(" + a.sql + ") AND (" + b.sql + ")", a.params};
    out.params.insert(out.params.end(), b.params.begin(), b.params.end());
    return out;
}

// A missing value matches NULL only. An empty string is a value and matches only empty text, not
// NULL.
SqlFragment SqliteListStore::fieldIs(const std::string &column, const std::optional<std::string> &value) {
    auto f = findEntryField(column);
    if (!f)
        throw std::invalid_argument("Unknown field " + column);
    if (!value)
        return {quoteIdent(f->name) + " IS NULL", {}};
    // One unnumbered placeholder. The COLLATE after it makes a text field compare without ASCII
    // case.
    return {quoteIdent(f->name) + " = ?" + (f->kind == FieldKind::Text ? " COLLATE NOCASE" : ""), {*value}};
}

std::int64_t SqliteListStore::countWhere(const SqlFragment &filter) {
    return listdb::countEntries(db_.handle(), filter);
}

// The callback returns false to stop early. The cursor it receives is valid only during that call.
void SqliteListStore::readEntries(const SqlFragment &filter, const std::vector<std::string> &columns,
                                  const EntrySort &order,
                                  const std::function<bool(const EntryCursor &)> &row) {
    // With no filter the rows stream in index order at once; under one, a pass and a sort is faster.
    Statement st(db_.handle(), "SELECT " + checkedColumns(columns) + " FROM mailist" + whereOf(filter) +
                                   sqliteOrderBy(order, filter.empty() && !order.wholePass));
    // Binding happens after the statement is prepared from the full SQL, so the filter's
    // placeholders exist by then.
    bindParams(st, filter.params);
    StatementCursor cursor(st);
    while (st.step())
        if (!row(cursor))
            break;
}

// The direction is descending XOR reversed: descending and reversed gives ascending. A limit of 0
// or below adds no LIMIT. The index may be walked whenever there is no filter.
std::vector<std::int64_t> SqliteListStore::orderedIndexes(const SqlFragment &filter, const EntrySort &order,
                                                          bool reversed, std::int64_t limit) {
    Statement st(db_.handle(),
                 "SELECT \"Index\" FROM mailist" + whereOf(filter) +
                     sqliteOrderBy({order.field, order.descending != reversed}, filter.empty()) +
                     (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string()));
    bindParams(st, filter.params);
    std::vector<std::int64_t> out;
    while (st.step())
        out.push_back(st.getInt64(0));
    return out;
}

// One prepared statement serves every index. An index with no row is skipped, so the result can be
// shorter than the input. It keeps the input order, and a repeated index gives a repeated row.
std::vector<EntryValues> SqliteListStore::entriesByIndex(const std::vector<std::int64_t> &indexes,
                                                         const std::vector<std::string> &columns) {
    Statement st(db_.handle(), "SELECT " + checkedColumns(columns) + " FROM mailist WHERE \"Index\" = ?1");
    const int cols = static_cast<int>(columns.size());
    std::vector<EntryValues> out;
    out.reserve(indexes.size());
    for (std::int64_t index : indexes) {
        // The statement was stepped on the previous round, so it must be reset before the index is
        // bound again.
        st.reset();
        st.bind(1, index);
        if (!st.step())
            continue;
        EntryValues row{index, {}};
        row.values.reserve(static_cast<size_t>(cols));
        // Values come in the order of columns, read with getOptText, so a NULL cell stays distinct
        // from empty text.
        for (int c = 0; c < cols; ++c)
            row.values.push_back(st.getOptText(c));
        out.push_back(std::move(row));
    }
    return out;
}

// For a text field the grouping is NOCASE, so "Sales" and "sales" count as one group, shown in one
// of its spellings. NULL forms its own group, which sorts first in SQLite's ascending order.
std::vector<std::pair<std::optional<std::string>, std::int64_t>>
SqliteListStore::valueCounts(const SqlFragment &filter, const std::string &column) {
    auto f = findEntryField(column);
    if (!f)
        throw std::invalid_argument("Unknown field " + column);
    const std::string key = quoteIdent(f->name) + (f->kind == FieldKind::Text ? " COLLATE NOCASE" : "");
    Statement st(db_.handle(), "SELECT " + quoteIdent(f->name) + ", count(*) FROM mailist" + whereOf(filter) +
                                   " GROUP BY " + key + " ORDER BY " + key);
    bindParams(st, filter.params);
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> out;
    while (st.step())
        out.emplace_back(st.getOptText(0), st.getInt64(1));
    return out;
}

// --- search hits ------------------------------------------------------------------------------------

void SqliteListStore::openSearchHits(const std::string &file) {
    closeSearchHits();
    sqlite3 *db = db_.handle();
    Statement at(db, "ATTACH DATABASE ?1 AS orvhits");
    at.bind(1, file);
    at.run();
    hitsOpen_ = true;
    // Hits are cheap to find again: no sync to disk on every search, and the rollback journal kept in
    // memory (a new search over 1,000,000 old hits no longer copies them to a journal file first).
    exec(db, "PRAGMA orvhits.synchronous=OFF");
    exec(db, "PRAGMA orvhits.journal_mode=MEMORY");
    // The tables are created only when missing, so a hits file that already exists keeps its hits.
    exec(db, "CREATE TABLE IF NOT EXISTS orvhits.hits(\"Index\" INTEGER PRIMARY KEY)");
    exec(db, "CREATE TABLE IF NOT EXISTS orvhits.about(DBFolder TEXT)");
    // The folder is written only while the about table is empty. A file first used for another
    // folder keeps that folder's name.
    Statement about(db, "INSERT INTO orvhits.about(DBFolder) SELECT ?1 WHERE NOT EXISTS "
                        "(SELECT 1 FROM orvhits.about)");
    about.bind(1, db_.folder());
    about.run();
}

// Without a live connection it only clears the flag. The result of DETACH is not checked.
void SqliteListStore::closeSearchHits() {
    if (!hitsOpen_)
        return;
    if (db_.handle())
        sqlite3_exec(db_.handle(), "DETACH DATABASE orvhits", nullptr, nullptr, nullptr);
    hitsOpen_ = false;
}

// The subquery reads the attached hits table, so statements using this filter need the hits
// attached when they run.
SqlFragment SqliteListStore::searchHitsFilter() {
    return {std::string("\"Index\" IN (SELECT \"Index\" FROM ") + kHits + ".hits)", {}};
}

std::int64_t SqliteListStore::countSearchHits() {
    return queryInt(db_.handle(), "SELECT count(*) FROM orvhits.hits").value_or(0);
}

void SqliteListStore::clearSearchHits() {
    exec(db_.handle(), "DELETE FROM orvhits.hits");
}

// In within mode the statement narrows the existing hits: a hit in the slice is deleted when no
// matching entry with its Index exists. Otherwise, matches are added with INSERT OR IGNORE, so a
// hit already present stays once. Empty text matches NULL or empty values and binds no third
// parameter.
void SqliteListStore::search(const EntrySearch &what, const std::function<void(int)> &progress) {
    // instr() where letter case counts, LIKE otherwise: SQLite's LIKE folds A to Z only, as the search
    // must, and compares in place where upper() would copy every value first.
    if (!isTextColumn(what.column))
        throw std::invalid_argument("Unknown search field " + what.column);
    // isTextColumn passed, so findEntryField cannot return null here.
    const std::string column = "m." + quoteIdent(findEntryField(what.column)->name);
    std::string match;
    std::optional<std::string> param;
    if (what.text.empty()) {
        match = "coalesce(" + column + ", '') = ''";
    } else if (what.matchCase) {
        match = "instr(" + column + ", ?3) > 0";
        param = what.text;
    } else {
        // ESCAPE names the backslash as the escape character for the pattern that likeContaining
        // builds.
        match = column + " LIKE ?3 ESCAPE '\\'";
        param = likeContaining(what.text);
    }
    // NOT INDEXED: a scan in Index order appends to the hits; a walk of the Item index (which SQLite
    // may pick for the E-mail field) would insert them in random order, several times slower.
    const std::string sql =
        what.within
            ? "DELETE FROM orvhits.hits WHERE NOT EXISTS (SELECT 1 FROM mailist m WHERE m.\"Index\" = "
              "orvhits.hits.\"Index\" AND " +
                  match + ") AND \"Index\" BETWEEN ?1 AND ?2"
            : "INSERT OR IGNORE INTO orvhits.hits(\"Index\") SELECT m.\"Index\" FROM mailist m NOT INDEXED "
              "WHERE " +
                  match + " AND m.\"Index\" BETWEEN ?1 AND ?2";
    sqlite3 *db = db_.handle();
    Statement q(db, sql);
    // The statement runs over ten slices of the Index range, so the progress moves.
    const std::int64_t lo = queryInt(db, "SELECT min(\"Index\") FROM mailist").value_or(0);
    const std::int64_t hi = queryInt(db, "SELECT max(\"Index\") FROM mailist").value_or(0);
    constexpr int kSlices = 10;
    for (int k = 0; k < kSlices; ++k) {
        q.reset();
        // With lo 1 and hi 100, span is 100. Slice 0 runs from the smallest int64 to 10, slice 1
        // from 11 to 20, and slice 9 from 91 to the largest int64. The open ends take in indexes
        // outside the range read above.
        const std::int64_t span = hi - lo + 1;
        q.bind(1, k == 0 ? std::numeric_limits<std::int64_t>::min() : lo + span * k / kSlices);
        q.bind(2, k == kSlices - 1 ? std::numeric_limits<std::int64_t>::max()
                                   : lo + span * (k + 1) / kSlices - 1);
        if (param)
            q.bind(3, *param);
        q.run();
        // Whole percentages after each slice: 10, 20 and so on up to 100.
        progress(100 * (k + 1) / kSlices);
    }
}

// --- statistics of the views ------------------------------------------------------------------------

std::vector<GroupDayRow> SqliteListStore::groupDays(const std::string &group, const std::string &from,
                                                    const std::string &to) {
    // The group compares without case. from is compared with the whole Date text, but to only with
    // its first ten characters, so a row timed on the day to still counts.
    Statement q(db_.handle(),
                "SELECT Date, Category, Count FROM mailsubs WHERE Category = ?1 COLLATE NOCASE AND "
                "Date >= ?2 AND substr(Date, 1, 10) <= ?3 ORDER BY Date, \"Index\"");
    q.bindAll(group, from, to);
    std::vector<GroupDayRow> out;
    while (q.step())
        out.push_back({q.getText(0), q.getText(1), q.getInt64(2)});
    return out;
}

// Ordered by group without case, then by date, then by Index for rows of one day.
std::vector<GroupDayRow> SqliteListStore::groupRowsByGroup() {
    Statement q(db_.handle(), "SELECT Date, Category, Count FROM mailsubs "
                              "ORDER BY Category COLLATE NOCASE, Date, \"Index\"");
    std::vector<GroupDayRow> out;
    while (q.step())
        out.push_back({q.getText(0), q.getText(1), q.getInt64(2)});
    return out;
}

// lower() gives each case-insensitive group one spelling. Like NOCASE, SQLite's built-in lower()
// folds ASCII letters only.
std::vector<std::pair<std::string, std::int64_t>> SqliteListStore::groupSizes() {
    // One pass over the table instead of one count per group.
    Statement q(db_.handle(),
                "SELECT lower(Category), count(*) FROM mailist GROUP BY Category COLLATE NOCASE");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (q.step())
        out.emplace_back(q.getText(0), q.getInt64(1));
    return out;
}

bool SqliteListStore::setDailyValue(const std::string &date, const std::string &column,
                                    const std::variant<std::int64_t, std::string> &value) {
    auto f = std::string_view(column);
    // The column name is spliced into the SQL, so only these five names pass.
    if (f != "Subscribes" && f != "Unsubscribes" && f != "Bounces" && f != "Total" && f != "Notes")
        throw std::invalid_argument("Unknown statistics column " + column);
    Statement st(db_.handle(), "UPDATE mailstat SET " + quoteIdent(column) + " = ?1 WHERE Date = ?2");
    // std::visit binds whichever alternative is held, integer or text, through the matching bind
    // overload.
    std::visit([&](const auto &v) { st.bind(1, v); }, value);
    st.bind(2, date);
    st.run();
    // True only if some row carried that date. sqlite3_changes counts the rows the UPDATE matched.
    return sqlite3_changes(db_.handle()) > 0;
}

// False, with no write, when the day already has a row. A new row starts with zero counts, empty
// notes and Total -1. The check and the insert are two separate statements.
bool SqliteListStore::addDailyRow(const std::string &date) {
    Statement exists(db_.handle(), "SELECT 1 FROM mailstat WHERE Date = ?1");
    exists.bind(1, date);
    if (exists.step())
        return false;
    Statement st(db_.handle(), "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Notes, Total) "
                               "VALUES (?1, 0, 0, 0, '', -1)");
    st.bind(1, date);
    st.run();
    return true;
}

// This is the same connection that the writes and the attached hits use.
sqlite3 *SqliteListStore::ownReadConnection() {
    return db_.handle();
}

} // namespace orv::listdb
