// The list view's writes to the entries table (see entry_writes.h).
#include "listdb/entry_writes.h"

#include "listdb/schema.h"

namespace orv::listdb {

// Prepares the statement on the first call for its slot and reuses it afterwards. It is reset
// before being handed back, so each caller starts from a reset statement even if an earlier call
// left it stepped.
Statement &EntryWrites::prepared(std::optional<Statement> &slot, const std::string &sql) {
    if (!slot)
        slot.emplace(db_, sql);
    slot->reset();
    return *slot;
}

bool EntryWrites::setField(std::int64_t index, const std::string &column, const FieldValue &value) {
    // Built on every call because the column varies. The name goes through quoteIdent, and the
    // value is bound as whichever alternative the FieldValue holds.
    Statement upd(db_, "UPDATE mailist SET " + quoteIdent(column) + " = ?2 WHERE \"Index\" = ?1");
    upd.bind(1, index);
    std::visit([&](const auto &v) { upd.bind(2, v); }, value);
    upd.run();
    // sqlite3_changes counts the rows changed by the last statement on this connection, so 0 means
    // no entry has this Index.
    return sqlite3_changes(db_) > 0;
}

bool EntryWrites::toggleField(std::int64_t index, const std::string &column) {
    // coalesce turns NULL into 0 first, so NULL and 0 both become 1, and 1 becomes 0.
    Statement t(db_, "UPDATE mailist SET " + quoteIdent(column) + " = NOT coalesce(" + quoteIdent(column) +
                         ", 0) WHERE \"Index\" = ?1");
    t.bind(1, index);
    t.run();
    return sqlite3_changes(db_) > 0;
}

bool EntryWrites::apply(FlagChange change, std::int64_t index) {
    const FlagColumn &f = flagColumn(change);
    Statement &st = prepared(flags_[static_cast<std::size_t>(change)],
                             std::string("UPDATE mailist SET ") + f.column + " = " + std::to_string(f.value) +
                                 " WHERE \"Index\" = ?1");
    st.bind(1, index);
    st.run();
    return sqlite3_changes(db_) > 0;
}

void EntryWrites::applyToAll(FlagChange change) {
    const FlagColumn &f = flagColumn(change);
    const std::string value = std::to_string(f.value);
    // IS NOT is used rather than <> so that rows whose column is NULL are updated too.
    exec(db_, std::string("UPDATE mailist SET ") + f.column + " = " + value + " WHERE " + f.column +
                  " IS NOT " + value);
}

bool EntryWrites::moveToGroup(std::int64_t index, const std::string &address, const std::string &group) {
    // Looks for another entry of the same address (letter case ignored) that is already in the
    // target group. The moving entry itself is excluded by its Index.
    Statement &inGroup = prepared(inGroup_, "SELECT 1 FROM mailist WHERE Item = ?1 COLLATE NOCASE AND "
                                            "Category = ?2 COLLATE NOCASE AND \"Index\" <> ?3 LIMIT 1");
    inGroup.bindAll(address, group, index);
    const bool taken = inGroup.step();
    inGroup.reset();
    if (taken) {
        deleteEntry(index);
        return false;
    }
    Statement &setGroup = prepared(setGroup_, "UPDATE mailist SET Category = ?2 WHERE \"Index\" = ?1");
    setGroup.bindAll(index, group);
    setGroup.run();
    return true;
}

void EntryWrites::deleteEntry(std::int64_t index) {
    Statement &d = prepared(remove_, "DELETE FROM mailist WHERE \"Index\" = ?1");
    d.bind(1, index);
    d.run();
}

void EntryWrites::deleteEntries(const std::vector<std::int64_t> &indexes) {
    Transaction tx(db_);
    for (std::int64_t index : indexes)
        deleteEntry(index);
    tx.commit();
}

void EntryWrites::deleteAll() {
    exec(db_, "DELETE FROM mailist");
}

void EntryWrites::mergeAllGroups() {
    Transaction tx(db_);
    // For each address, the subquery keeps the highest Index among its Default entries, or else
    // its lowest Index. For example, entries 3 (Sales), 5 (Default) and 8 (default) leave only 8.
    exec(db_, "DELETE FROM mailist WHERE \"Index\" NOT IN ("
              "SELECT coalesce(max(CASE WHEN Category = 'Default' COLLATE NOCASE THEN \"Index\" END), "
              "min(\"Index\")) FROM mailist GROUP BY Item COLLATE NOCASE)");
    // COLLATE BINARY makes this also rewrite an entry stored as 'default' to 'Default'.
    exec(db_, "UPDATE mailist SET Category = 'Default' WHERE Category IS NOT 'Default' COLLATE BINARY");
    tx.commit();
}

} // namespace orv::listdb
