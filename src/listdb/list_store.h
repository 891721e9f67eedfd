// The storage seam of the list tables: the operations the core needs of them, with one
// implementation per engine (the table files of a database folder, a PostgreSQL database). Above
// src/listdb no code names an engine.
#pragma once

#include "core/address.h"
#include "listdb/db_folder.h"
#include "listdb/entry_changes.h"
#include "listdb/filter_expression.h"
#include "listdb/list_store_mail.h"
#include "listdb/outside_changes.h"
#include "listdb/schema.h"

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

struct SqlFragment;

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

// One value of a table row in the form both engines share: NULL, or text. Integers in decimal, booleans
// "0"/"1", dates "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS", binary values as their bytes.
using TableCell = std::optional<std::string>;
// A whole row, its values in the order of the table's columns (tableDef(t).columns).
using TableRow = std::vector<TableCell>;

// What a list keeps beside its tables: the group list in its order and the database's name.
struct ListSideData {
    std::vector<std::string> groups;
    std::string name;
    bool operator==(const ListSideData &) const = default;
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

    // --- mail log, schedules, a sending's recipients and the scan's reads ------------------------
    virtual std::optional<MailLogRow> mailLogRow(std::int64_t index) = 0;
    // Every record in Index order, or by date (then Index) as the logs viewer lists them.
    virtual std::vector<MailLogRow> mailLogRows(bool byDate) = 0;
    // Adds the record (its index and comments ignored); returns the new record's index.
    virtual std::int64_t addMailLogRow(const MailLogRow &row) = 0;
    virtual void setMailLogComments(std::int64_t index, const std::string &comments) = 0;
    // False when there was no such record.
    virtual bool deleteMailLogRow(std::int64_t index) = 0;
    virtual void clearMailLog() = 0;

    // Schedule items in Index order.
    virtual std::vector<ScheduleRow> scheduleRows() = 0;
    virtual std::optional<ScheduleRow> scheduleRow(std::int64_t index) = 0;
    // Writes the item under its index (a new one when 0); returns the index.
    virtual std::int64_t storeScheduleRow(const ScheduleRow &row) = 0;
    // False when there was no such item.
    virtual bool deleteScheduleRow(std::int64_t index) = 0;
    // The lock of the schedule's batch runner, shared by every program on the list; nullptr when
    // another program holds it.
    virtual std::unique_ptr<StoreLock> tryScheduleRunLock() = 0;

    // Fills the send list attached as "sendlist" on the local connection sendList with the entries
    // passing the filter: addresses trimmed, the first entry of each address (ASCII letter case
    // ignored) in the order address, Index; entries without an address left out; the name fields
    // (trimmed) only withNames. selection, when given, is this store's SQL that stands for the filter
    // (a search's hits, from searchHitsFilter) and is read in its place. progress is asked between
    // chunks; false when it stopped the copy.
    virtual bool copyRecipients(sqlite3 *sendList, const std::string &filter, const SqlFragment *selection,
                                bool withNames, const CopyProgress &progress) = 0;
    // A count of the entries passing the filter for another thread (throws FilterError here);
    // nullptr when none can be had (count with countEntries instead).
    virtual std::unique_ptr<BackgroundCount> backgroundCount(const std::string &filter) = 0;
    // The address of every entry with one, in the group when one is given (ASCII letter case
    // ignored), in Index order.
    virtual std::vector<std::string> entryAddresses(const std::string *group) = 0;
    // A mark that changes whenever the entries may have changed, by this program or another;
    // nullopt when the engine cannot tell (a reader then reads again).
    virtual std::optional<std::string> entriesVersion() = 0;
    // The group of the first entry of each group (ASCII letter case ignored), in Index order.
    virtual std::vector<std::string> entryGroups() = 0;
    // --- whole tables (copying a list from one store to another) ---------------------------------
    // Tables are those of kOpenOrder. Rows keep their Index (and the next Index follows the last).
    virtual std::int64_t tableRowCount(TableId t) = 0;
    // Every row in key order (Index; Date for the daily statistics), read in slices: memory stays
    // flat on a list of any size.
    virtual void readTableRows(TableId t, const std::function<void(const TableRow &)> &each) = 0;
    // Empties the table and starts its Index from 1 again.
    virtual void clearTable(TableId t) = 0;
    // Appends the rows as they are, Index included; throws when the engine refuses a value.
    virtual void writeTableRows(TableId t, const std::vector<TableRow> &rows) = 0;
    // The group list and the name kept beside the tables.
    virtual ListSideData readSideData() = 0;
    virtual void writeSideData(const ListSideData &side) = 0;

    // --- a long run's look-ahead (import) --------------------------------------------------------
    // The addresses the next requests of a long run's batch will look up and write. A store that
    // asks a server for each lookup may fetch their entries at once and send the batch's new entries
    // together; what every operation answers stays the same. Outside a batch it does nothing.
    virtual void lookAhead(const std::vector<std::string> &addresses) { (void)addresses; }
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

    // This home's search hits, kept apart from other homes' (file: a file of this home for them, which
    // holds them or the key under which a server keeps them). Throws when they cannot be opened.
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

    // --- the list view's row commands ------------------------------------------------------------
    // Each write is a request of its own, or part of the caller's when one is open (beginRequest).
    // Columns are names of the entry field list (std::invalid_argument for another).
    // The address, group and name of an entry; nullopt when there is none.
    virtual std::optional<EntryHead> entryHead(std::int64_t index) = 0;
    // The entries after Index `after`, in Index order, at most limit: a walk over the list in chunks.
    virtual std::vector<EntryHead> entriesAfter(std::int64_t after, int limit) = 0;
    // One field of an entry; false when there is no such entry.
    virtual bool setEntryField(std::int64_t index, const std::string &column, const FieldValue &value) = 0;
    // Flips a check-box field (NULL counts as unticked); false when there is no such entry.
    virtual bool toggleEntryField(std::int64_t index, const std::string &column) = 0;
    // The change on one entry; false when there is none. A change that fails (thrown) undoes only
    // itself: the caller's request goes on with the next entry.
    virtual bool applyFlag(FlagChange change, std::int64_t index) = 0;
    // The change on every entry; those that have the value already are left alone.
    virtual void applyFlagToAll(FlagChange change) = 0;
    // Moves the entry (of address) into group; when another entry of the address is in that group
    // already (ASCII letter case ignored), the entry is deleted instead and false returned.
    virtual bool moveToGroup(std::int64_t index, const std::string &address, const std::string &group) = 0;
    // All of them or none; entries gone already are no error.
    virtual void deleteEntries(const std::vector<std::int64_t> &indexes) = 0;
    virtual void deleteAllEntries() = 0;
    // Leaves one entry per address (ASCII letter case ignored), all in "Default": of each address the
    // last entry already in "Default" (by Index), else its first entry. All of it or nothing.
    virtual void mergeAllGroups() = 0;

    // --- the scan journal kept with the list -----------------------------------------------------
    // Whether the list keeps the folder scan's journal (keys of the messages acted on, with their
    // outcome) itself, written in the transaction of the requests: a list on a server, which
    // several programs may scan at once. Otherwise the scan keeps it in a file beside the tables.
    virtual bool keepsScanJournal() const { return false; }
    // Drops the records acted on before that time (seconds since the epoch).
    virtual void pruneScanJournal(std::int64_t before);
    // The outcome recorded under the key, nullopt when none. Inside a request it also sees what
    // other programs' requests committed before it took the list's write lock.
    virtual std::optional<int> scanRecord(const std::string &key);
    // Records the key in the caller's open request, so it commits with the request's changes; false
    // (nothing written) when the key is recorded already.
    virtual bool addScanRecord(const std::string &key, int outcome, std::int64_t acted);
    // Holds the key for this program while the lock lives (a posting being forwarded); nullptr when
    // another program holds it.
    virtual std::unique_ptr<StoreLock> claimScanKey(const std::string &key);

    // --- other programs' changes, followed by the desktop ------------------------------------------
    // What other programs committed to the entries, the statistics and the schedules since the last
    // look; this store's own writes are never reported. The first look (also on another connection
    // to the same tables) is a start and reports nothing; the first look after a lost connection was
    // made again reports every part once, since what happened meanwhile is unknown. Never throws: a
    // server out of reach reports nothing until it is back. Cheap enough to ask whenever idle.
    virtual OutsideChanges outsideChanges() = 0;
    // A mark of the writes made through this store so far: a command that leaves it as it was
    // changed nothing.
    virtual std::int64_t ownWrites() = 0;
};

} // namespace orv::listdb
