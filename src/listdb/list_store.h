// The storage seam of the list tables: the operations the core needs of them, with one
// implementation per engine (the table files of a database folder, a PostgreSQL database). Above
// src/listdb no code names an engine.
#pragma once

#include "core/address.h"
#include "listdb/filter_expression.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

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

// The order of a read of entries: a column (empty: Index), ascending or descending, ties by Index in
// the same direction. Text compares ignoring ASCII letter case; an empty value (NULL) sorts first.
struct EntrySort {
    std::string field;
    bool descending = false;
    bool wholePass = false; // every row is read (an export): a pass and a sort beats an index walk
};

// The chosen columns of one entry as text (nullopt for NULL): numbers in decimal, check boxes 1 or 0,
// dates YYYY-MM-DD, times YYYY-MM-DD HH:MM:SS, whichever engine holds them.
struct EntryValues {
    std::int64_t index = 0; // the entry's Index
    std::vector<std::optional<std::string>> values;
};

// The current entry of a streamed read, valid inside the callback only (no copy per row).
class EntryCursor {
public:
    virtual ~EntryCursor() = default;
    virtual bool isNull(int column) const = 0;
    virtual std::string_view text(int column) const = 0; // "" for NULL; as EntryValues
};

// A search of one text column for the search hits: the text contained (ASCII letter case ignored
// unless matchCase; an empty text finds empty values), added to the hits or, within, keeping only
// the hits that match.
struct EntrySearch {
    std::string column;
    std::string text;
    bool matchCase = false;
    bool within = false;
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

    // --- list views: reads under a compiled filter, search hits, group and day figures -------------
    // A fragment given to these comes from this store's compile (or searchHitsFilter, both).
    virtual SqlFragment compile(std::string_view expression) = 0;
    // Both fragments at once (either may be empty).
    virtual SqlFragment both(const SqlFragment &a, const SqlFragment &b) = 0;
    // "column = value" (NULL: "column IS NULL"); text compares ignoring ASCII letter case.
    virtual SqlFragment fieldIs(const std::string &column, const std::optional<std::string> &value) = 0;
    virtual std::int64_t countWhere(const SqlFragment &filter) = 0;
    // Streams the columns of the passing entries in the order; row returns false to stop. Throws
    // std::invalid_argument for an unknown column.
    virtual void readEntries(const SqlFragment &filter, const std::vector<std::string> &columns,
                             const EntrySort &order, const std::function<bool(const EntryCursor &)> &row) = 0;
    // The Index of the passing entries in the order (reversed: the opposite one), at most limit (0: all).
    virtual std::vector<std::int64_t> orderedIndexes(const SqlFragment &filter, const EntrySort &order,
                                                     bool reversed, std::int64_t limit) = 0;
    // The columns of the entries given by Index, in that order; entries gone are left out.
    virtual std::vector<EntryValues> entriesByIndex(const std::vector<std::int64_t> &indexes,
                                                    const std::vector<std::string> &columns) = 0;
    // The values of a column among the passing entries with their counts, in the column's order.
    virtual std::vector<std::pair<std::optional<std::string>, std::int64_t>>
    valueCounts(const SqlFragment &filter, const std::string &column) = 0;

    // This program's search hits, kept apart from other programs' (file: where the engine keeps
    // them when it keeps them in a file of this home). Throws when they cannot be opened.
    virtual void openSearchHits(const std::string &file) = 0;
    virtual void closeSearchHits() = 0;
    virtual SqlFragment searchHitsFilter() = 0;
    virtual std::int64_t countSearchHits() = 0;
    virtual void clearSearchHits() = 0;
    // Runs a search into the hits; progress(0..100) as it goes. Throws std::invalid_argument for a
    // column that is not a text column of the entries.
    virtual void search(const EntrySearch &what, const std::function<void(int)> &progress) = 0;

    // The day rows of one group (ASCII letter case ignored) from .. to (both "YYYY-MM-DD"), in date order.
    virtual std::vector<GroupDayRow> groupDays(const std::string &group, const std::string &from,
                                               const std::string &to) = 0;
    // Every group row ordered by group (ASCII letter case ignored), day and row.
    virtual std::vector<GroupDayRow> groupRowsByGroup() = 0;
    // The number of entries of each group, keyed by the group folded to ASCII lower case.
    virtual std::vector<std::pair<std::string, std::int64_t>> groupSizes() = 0;
    // Sets a count column or Notes of a day's row; false when the day has no row.
    virtual bool setDailyValue(const std::string &date, const std::string &column,
                               const std::variant<std::int64_t, std::string> &value) = 0;
    // Adds an empty row for a day (zero counts, no total); false when the day has one already.
    virtual bool addDailyRow(const std::string &date) = 0;
    // The connection of table files that the grid may read itself, on side connections of its own
    // (its background build); nullptr when every read goes through the store.
    virtual sqlite3 *ownReadConnection() { return nullptr; }
};

} // namespace orv::listdb
