// The list view's writes to the entries table on the table files: one field of an entry, the one-column
// changes on chosen entries or on all, a group change, deletions and the whole-list changes. Column names
// come from the entry field list or fixed texts; every value is bound.
#pragma once

#include "listdb/entry_changes.h"
#include "listdb/sql.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::listdb {

// Statements are prepared on first use and kept while the object lives (one command's run).
// Every call throws SqlError when the database refuses.
class EntryWrites {
public:
    explicit EntryWrites(sqlite3 *db) : db_(db) {}

    sqlite3 *handle() const { return db_; }

    // One field of one entry; column is a name from the entry field list. False when there is no
    // such entry.
    bool setField(std::int64_t index, const std::string &column, const FieldValue &value);
    // Flips a check-box field (NULL counts as unticked); false when there is no such entry.
    bool toggleField(std::int64_t index, const std::string &column);

    // False when there is no such entry.
    bool apply(FlagChange change, std::int64_t index);
    // The change on every entry (those that have the value already are left alone).
    void applyToAll(FlagChange change);

    // Moves the entry (of address) into group; when another entry of the address is in that group
    // already, the entry is deleted instead and false returned.
    bool moveToGroup(std::int64_t index, const std::string &address, const std::string &group);

    void deleteEntry(std::int64_t index);
    // All of them or none (one transaction).
    void deleteEntries(const std::vector<std::int64_t> &indexes);
    void deleteAll();

    // Leaves one entry per address (letter case ignored), all in "Default", in one transaction:
    // walking the entries in storage order, each one goes when another entry of its address is in
    // "Default" at that moment, so the entry kept is the last one already in "Default", else the
    // first one of the address.
    void mergeAllGroups();

private:
    Statement &prepared(std::optional<Statement> &slot, const std::string &sql);

    sqlite3 *db_;
    std::optional<Statement> remove_, inGroup_, setGroup_;
    std::array<std::optional<Statement>, kFlagChanges> flags_;
};

} // namespace orv::listdb
