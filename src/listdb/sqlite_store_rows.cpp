// The list view's row commands on the table files: the statements of EntryWrites, kept between
// calls so that a batch over many entries prepares them once.
#include "listdb/sqlite_list_store.h"

#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/sql.h"

#include <stdexcept>

namespace orv::listdb {

namespace {
// The column's spelling in the table; throws for a name that is not an entry field.
std::string entryColumn(const std::string &name) {
    auto f = findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return f->name;
}

EntryHead headOf(Statement &q, std::int64_t index, int first) {
    return {index, q.getText(first), q.getText(first + 1), q.getText(first + 2)};
}
} // namespace

EntryWrites &SqliteListStore::rowWrites() {
    if (!rowWrites_ || rowWrites_->handle() != db_.handle())
        rowWrites_.emplace(db_.handle());
    return *rowWrites_;
}

std::optional<EntryHead> SqliteListStore::entryHead(std::int64_t index) {
    Statement q(db_.handle(), "SELECT Item, Category, Name FROM mailist WHERE \"Index\" = ?1");
    q.bind(1, index);
    if (!q.step())
        return std::nullopt;
    return headOf(q, index, 0);
}

std::vector<EntryHead> SqliteListStore::entriesAfter(std::int64_t after, int limit) {
    Statement q(db_.handle(), "SELECT \"Index\", Item, Category, Name FROM mailist WHERE \"Index\" > ?1 "
                              "ORDER BY \"Index\" LIMIT ?2");
    q.bindAll(after, limit);
    std::vector<EntryHead> out;
    while (q.step())
        out.push_back(headOf(q, q.getInt64(0), 1));
    return out;
}

bool SqliteListStore::setEntryField(std::int64_t index, const std::string &column, const FieldValue &value) {
    return rowWrites().setField(index, entryColumn(column), value);
}

bool SqliteListStore::toggleEntryField(std::int64_t index, const std::string &column) {
    return rowWrites().toggleField(index, entryColumn(column));
}

bool SqliteListStore::applyFlag(FlagChange change, std::int64_t index) {
    // A statement that fails undoes only itself; an open transaction stays.
    return rowWrites().apply(change, index);
}

void SqliteListStore::applyFlagToAll(FlagChange change) {
    rowWrites().applyToAll(change);
}

bool SqliteListStore::moveToGroup(std::int64_t index, const std::string &address, const std::string &group) {
    Transaction tx(db_.handle()); // the look-up and the write with no other program's request between
    const bool moved = rowWrites().moveToGroup(index, address, group);
    tx.commit();
    return moved;
}

void SqliteListStore::deleteEntries(const std::vector<std::int64_t> &indexes) {
    rowWrites().deleteEntries(indexes);
}

void SqliteListStore::deleteAllEntries() {
    rowWrites().deleteAll();
}

void SqliteListStore::mergeAllGroups() {
    rowWrites().mergeAllGroups();
}

} // namespace orv::listdb
