// The storage seam of the list tables: the operations the core needs of them, with one
// implementation per engine (the table files of a database folder, a PostgreSQL database). Above
// src/listdb no code names an engine.
#pragma once

#include "core/address.h"
#include "listdb/db_folder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::listdb {

// One row of the daily statistics table.
struct DailyRow {
    std::string Date; // "YYYY-MM-DD"
    long long Subscribes = 0, Unsubscribes = 0, Bounces = 0;
    std::string Notes;
    long long Total = -1; // -1: no total recorded that day
    bool operator==(const DailyRow &) const = default;
};

// One row of the group statistics table.
struct GroupDayRow {
    std::string Date; // "YYYY-MM-DD"
    std::string Category;
    long long Count = 0;
    bool operator==(const GroupDayRow &) const = default;
};

// The counts of one day to add to the statistics.
struct StatCounts {
    std::string date; // "YYYY-MM-DD"
    int subscribes = 0, unsubscribes = 0, bounces = 0;
    std::optional<std::int64_t> total; // the day's Total, when known (today)
    // Subscribes per group; groups differ in more than ASCII letter case.
    std::vector<std::pair<std::string, int>> groups;
};

// The first entry of an address with its bounce figures.
struct BounceInfo {
    std::int64_t Index = 0;
    long long Bounces = 0;
    std::string LastBounce; // "YYYY-MM-DD", "" when none
};

// What the posting rules read of an entry.
struct EntryRights {
    std::string Category;
    bool SendRights = false;
};

// A transaction of the store, rolled back unless commit() ran. commit() throws when the engine
// could not commit (the request's changes are then not in the list).
class ListTransaction {
public:
    virtual ~ListTransaction() = default;
    virtual void commit() = 0;
};

class ListStore {
public:
    virtual ~ListStore() = default;

    // The engine's name for messages ("SQLite", "PostgreSQL").
    virtual const char *engine() const = 0;

    // --- entries (addresses and groups compare ignoring ASCII letter case) ------------------------
    // A transaction for one request when none is open, nullptr inside the caller's: what the request
    // writes commits together, and other programs' requests on the list wait for it. Throws when it
    // cannot start (the list is held by another program too long, the server cannot be reached).
    virtual std::unique_ptr<ListTransaction> beginRequest() = 0;
    // A long run's batch (an import): a transaction of its own, or a savepoint inside the caller's,
    // holding the list's write lock until it ends. Throws as beginRequest.
    virtual std::unique_ptr<ListTransaction> beginBatch() = 0;
    // Whether another program waits to write to the list: a long run then ends its batch early.
    virtual bool otherWriterWaiting() = 0;
    // The first entry of the address (in the group when one is given), by Index.
    virtual std::optional<std::int64_t> findEntry(const std::string &address, const std::string *group) = 0;
    // Every entry of the address (in the group when one is given), in Index order, at most limit.
    virtual std::vector<std::int64_t> findEntries(const std::string &address, const std::string *group,
                                                  int limit) = 0;
    // A new entry: bounces 0, new, not tagged, no search hit, status -1.
    virtual void insertEntry(const std::string &address, const std::string &group,
                             const std::string &comments, const std::string &name,
                             const core::TORVAddress &fields, bool sendRights,
                             const std::string &insertDate) = 0;
    // An existing entry: the comment always, the name and fields where the new ones are not empty.
    virtual void updateEntryFields(std::int64_t index, const std::string &comments, const std::string &name,
                                   const core::TORVAddress &fields) = 0;
    virtual void deleteEntry(std::int64_t index) = 0;
    virtual std::optional<BounceInfo> bounceInfo(const std::string &address) = 0;
    virtual void countBounce(std::int64_t index, const std::string &date, long long bounces) = 0;
    virtual std::optional<EntryRights> entryRights(std::int64_t index) = 0;
    virtual void changeAddress(std::int64_t index, const std::string &address) = 0;

    // --- filtered reads (a filter expression of the list view's language; throws FilterError) -----
    // The number of entries passing the filter (every entry for an empty one).
    virtual std::int64_t countEntries(const std::string &filter) = 0;
    // The Index of every entry passing the filter, in Index order.
    virtual std::vector<std::int64_t> entryIndexes(const std::string &filter) = 0;

    // --- statistics ------------------------------------------------------------------------------
    // Adds the counts to the day's row, made with zero counts and no total when missing, and to the
    // day's row of each group (matched ignoring ASCII letter case; a new row keeps the spelling
    // given). Inside the caller's transaction when one is open, else in one of its own. A group row
    // that cannot be written leaves the day's count: its error is returned, not thrown.
    virtual std::vector<std::string> addStatCounts(const StatCounts &counts) = 0;
    // The daily rows in date order from that day on ("" for all).
    virtual std::vector<DailyRow> dailyRows(const std::string &fromDate) = 0;
    // The group rows in the order of day and group.
    virtual std::vector<GroupDayRow> groupRows() = 0;

    // --- the database's side data: where it lives, its name and count, the group list -------------
    // Whether the tables are files of the database folder (repaired and optimised by rebuilding
    // them); false for a list kept on a server.
    virtual bool keepsTableFiles() const = 0;
    // Where the list is kept beyond the database folder, for people (label and value: the server,
    // its version, the schema's version); nothing for the table files of a folder.
    virtual std::vector<std::pair<std::string, std::string>> location() = 0;
    // The database's name and entry count as last saved (defaults when never saved). Throws.
    virtual DBInfo readInfo() = 0;
    virtual void writeInfo(const DBInfo &info) = 0;
    // The group list kept with the list, nullopt when none was kept yet. Throws.
    virtual std::optional<std::vector<std::string>> readGroups() = 0;
    // Writes the group list: what this program added to or removed from `atRead` (the list as it
    // read it) to reach `ours` is merged into the kept list, which another program may have changed
    // since, under a lock that keeps two programs' merges apart. Returns the list written. Throws.
    virtual std::vector<std::string> saveGroups(const std::vector<std::string> &atRead,
                                                const std::vector<std::string> &ours) = 0;
    // Whether the store keeps the error list itself (a list on a server); otherwise it is Errors.txt
    // of the database folder, which the logs write.
    virtual bool keepsErrorList() const = 0;
    // Adds one line, committed at once and apart from any request's transaction (the request may be
    // failing). Throws when the line could not be kept (the server is gone).
    virtual void addErrorLine(const std::string &line) = 0;
    // The lines in the order they were added. Throws.
    virtual std::vector<std::string> errorLines() = 0;
    // Under a lock that keeps out other writers: reads the lines, replaces them by merge(lines).
    // Throws.
    virtual void rewriteErrorLines(
        const std::function<std::vector<std::string>(const std::vector<std::string> &current)> &merge) = 0;
};

} // namespace orv::listdb
