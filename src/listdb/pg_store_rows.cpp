// The list view's row commands on PostgreSQL. A change of one entry inside a batch runs in a
// savepoint: on the server a failing statement would otherwise end the batch's whole transaction,
// where it must undo that entry only.
#include "listdb/pg_list_store.h"

#include "listdb/filter_expression.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
// Every column name that the statements below splice into their SQL text comes through here, so an
// unknown name throws before any statement is built.
EntryField entryField(const std::string &name) {
    auto f = findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return *f;
}

// Double quotes keep the name's letter case on the server, where an unquoted "Item" would be read
// as item.
std::string quoted(const EntryField &f) {
    return "\"" + std::string(f.name) + "\"";
}

// The value a change sets, as an SQL literal of its column's type.
std::string literalOf(const FlagColumn &f) {
    // The value goes into the SQL text, not a parameter: a check-box column gets true or false,
    // any other column the integer's digits, e.g. value 1 gives "1".
    if (entryField(f.column).kind == FieldKind::Boolean)
        return f.value ? "true" : "false";
    return std::to_string(f.value);
}

// Alternatives other than bool, int64 and string give an empty PgValue, which goes to the server
// as NULL.
PgValue pgFieldValue(const FieldValue &v) {
    if (const auto *b = std::get_if<bool>(&v))
        return pgValue(*b);
    if (const auto *n = std::get_if<std::int64_t>(&v))
        return pgValue(*n);
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    return std::nullopt;
}

// Runs one statement so that its failure undoes only itself: in a savepoint inside an open
// transaction, on its own otherwise.
PgResult alone(PgConnection &c, const std::string &sql, const std::vector<PgValue> &params) {
    // Outside a transaction the statement is its own transaction, so its failure already undoes
    // only itself.
    if (!c.inTransaction())
        return c.exec(sql, params);
    c.run("SAVEPOINT orv_row");
    try {
        PgResult r = c.exec(sql, params);
        c.run("RELEASE SAVEPOINT orv_row");
        return r;
    } catch (...) {
        if (c.alive())
            try {
                // Rolling back to the savepoint makes the caller's transaction usable again, and
                // releasing it keeps it off the savepoint stack.
                c.run("ROLLBACK TO SAVEPOINT orv_row; RELEASE SAVEPOINT orv_row");
            } catch (const PgError &) {
                // The connection broke meanwhile: the caller's transaction has failed with it.
            }
        // The failure still reaches the caller, whose transaction goes on without this statement's
        // effect.
        throw;
    }
}

// The parameter first is the column that holds Item. entryHead passes 0 because it already knows
// the index, and entriesAfter passes 1 because its column 0 is Index.
EntryHead headOf(const PgResult &r, int row, std::int64_t index, int first) {
    return {index, r.text(row, first), r.text(row, first + 1), r.text(row, first + 2)};
}
} // namespace

std::optional<EntryHead> PgListStore::entryHead(std::int64_t index) {
    PgResult r = connection().exec(
        "SELECT \"Item\", \"Category\", \"Name\" FROM mailist WHERE \"Index\" = $1", {pgValue(index)});
    if (r.rows() == 0)
        return std::nullopt;
    return headOf(r, 0, index, 0);
}

// This pages by key: a call with the last Index of one page as after reads the next page of at
// most limit rows.
std::vector<EntryHead> PgListStore::entriesAfter(std::int64_t after, int limit) {
    PgResult r = connection().exec("SELECT \"Index\", \"Item\", \"Category\", \"Name\" FROM mailist "
                                   "WHERE \"Index\" > $1 ORDER BY \"Index\" LIMIT $2",
                                   {pgValue(after), pgValue(limit)});
    std::vector<EntryHead> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(headOf(r, i, r.int64(i, 0), 1));
    return out;
}

// The result is false when no row has the index, yet known_ is cleared either way.
bool PgListStore::setEntryField(std::int64_t index, const std::string &column, const FieldValue &value) {
    const std::string c = quoted(entryField(column));
    const bool changed = connection()
                             .exec("UPDATE mailist SET " + c + " = $2 WHERE \"Index\" = $1",
                                   {pgValue(index), pgFieldValue(value)})
                             .changes() > 0;
    known_.clear(); // the address or group may have changed: looked up from the server again
    return changed;
}

bool PgListStore::toggleEntryField(std::int64_t index, const std::string &column) {
    const EntryField f = entryField(column);
    if (f.kind != FieldKind::Boolean)
        throw std::invalid_argument("Not a check-box field: " + column);
    const std::string c = quoted(f);
    return connection()
               .exec("UPDATE mailist SET " + c + " = NOT coalesce(" + c + ", false) WHERE \"Index\" = $1",
                     {pgValue(index)})
               .changes() > 0;
}

bool PgListStore::applyFlag(FlagChange change, std::int64_t index) {
    const FlagColumn &f = flagColumn(change);
    // Going through alone means a failing entry inside a batch's transaction undoes that entry
    // only.
    return alone(connection(),
                 "UPDATE mailist SET " + quoted(entryField(f.column)) + " = " + literalOf(f) +
                     " WHERE \"Index\" = $1",
                 {pgValue(index)})
               .changes() > 0;
}

void PgListStore::applyFlagToAll(FlagChange change) {
    const FlagColumn &f = flagColumn(change);
    const std::string c = quoted(entryField(f.column)), value = literalOf(f);
    // IS DISTINCT FROM skips rows already holding the value, and unlike <> it also updates rows
    // where the column is NULL.
    connection().exec("UPDATE mailist SET " + c + " = " + value + " WHERE " + c + " IS DISTINCT FROM " +
                      value);
}

// When another entry already has the same address in the target group, letter case ignored, this
// entry is deleted rather than moved, and the result is false.
bool PgListStore::moveToGroup(std::int64_t index, const std::string &address, const std::string &group) {
    // One request: no other program's request comes between the look-up and the write.
    auto tx = beginRequest();
    PgConnection &c = connection();
    const bool taken =
        c.exec("SELECT 1 FROM mailist WHERE orv_fold(\"Item\") COLLATE \"C\" = orv_fold($1) AND "
               "orv_fold(\"Category\") COLLATE \"C\" = orv_fold($2) AND \"Index\" <> $3 LIMIT 1",
               {address, group, pgValue(index)})
            .rows() > 0;
    if (taken)
        c.exec("DELETE FROM mailist WHERE \"Index\" = $1", {pgValue(index)});
    else
        c.exec("UPDATE mailist SET \"Category\" = $2 WHERE \"Index\" = $1", {pgValue(index), group});
    known_.clear();
    // The commit happens only when beginRequest handed back a transaction.
    if (tx)
        tx->commit();
    return !taken;
}

void PgListStore::deleteEntries(const std::vector<std::int64_t> &indexes) {
    if (indexes.empty())
        return;
    // The indexes travel as one array-literal parameter, e.g. {3, 7} becomes "{3,7}" and is cast
    // to bigint[].
    std::string array = "{";
    for (std::int64_t i : indexes)
        array += (array.size() > 1 ? "," : "") + std::to_string(i);
    array += "}";
    connection().exec("DELETE FROM mailist WHERE \"Index\" = ANY($1::bigint[])", {array});
    known_.clear();
}

void PgListStore::deleteAllEntries() {
    connection().exec("DELETE FROM mailist");
    known_.clear();
}

void PgListStore::mergeAllGroups() {
    auto tx = beginRequest();
    PgConnection &c = connection();
    // For each folded address one row survives: the highest Index among rows whose folded group is
    // 'default', otherwise the lowest Index. For example, Sales at 4 and Default at 9 keep 9,
    // while Sales at 4 and Trade at 6 keep 4.
    c.exec("DELETE FROM mailist WHERE \"Index\" NOT IN ("
           "SELECT coalesce(max(CASE WHEN orv_fold(\"Category\") = 'default' THEN \"Index\" END), "
           "min(\"Index\")) FROM mailist GROUP BY orv_fold(\"Item\"))");
    // This runs after the deletion, so no address lands twice in Default. IS DISTINCT FROM also
    // moves rows whose group is NULL.
    c.exec("UPDATE mailist SET \"Category\" = 'Default' WHERE \"Category\" IS DISTINCT FROM 'Default'");
    known_.clear();
    if (tx)
        tx->commit();
}

} // namespace orv::listdb
