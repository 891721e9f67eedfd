// The list tables as SQLite table files attached into the list database's connection.
#pragma once

#include "listdb/change_watch.h"
#include "listdb/entry_writes.h"
#include "listdb/list_store.h"

#include <memory>

namespace orv::listdb {

class Database;
struct EntryStatements;
struct SqliteStatStatements;

// The ListStore on SQLite, over a Database it borrows. Its members are defined in several source
// files, and the statement caches are tied to the connection db_ currently holds.
class SqliteListStore : public ListStore {
public:
    explicit SqliteListStore(Database &db);
    ~SqliteListStore() override;

    // Always reports "SQLite".
    const char *engine() const override { return "SQLite"; }

    // Returns null when a transaction is already open, and the caller then works inside that one.
    std::unique_ptr<ListTransaction> beginRequest() override;
    // Constructs a new transaction without looking at the connection's state.
    std::unique_ptr<ListTransaction> beginBatch() override;
    bool otherWriterWaiting() override;
    // A null group uses the address-only query; returns the first matching index.
    std::optional<std::int64_t> findEntry(const std::string &address, const std::string *group) override;
    // The limit is bound into the query; a null group uses the address-only query.
    std::vector<std::int64_t> findEntries(const std::string &address, const std::string *group,
                                          int limit) override;
    // Uses the shorter insert when the name and all address fields are empty.
    void insertEntry(const std::string &address, const std::string &group, const std::string &comments,
                     const std::string &name, const core::TORVAddress &fields, bool sendRights,
                     const std::string &insertDate) override;
    void updateEntryFields(std::int64_t index, const std::string &comments, const std::string &name,
                           const core::TORVAddress &fields) override;
    void deleteEntry(std::int64_t index) override;
    std::optional<BounceInfo> bounceInfo(const std::string &address) override;
    void countBounce(std::int64_t index, const std::string &date, long long bounces) override;
    std::optional<EntryRights> entryRights(std::int64_t index) override;
    void changeAddress(std::int64_t index, const std::string &address) override;

    // The filter is text that compileFilter turns into SQL.
    std::int64_t countEntries(const std::string &filter) override;
    std::vector<std::int64_t> entryIndexes(const std::string &filter) override;

    // Returns one message for each group row that failed; a failing day row throws instead.
    std::vector<std::string> addStatCounts(const StatCounts &counts) override;
    // Total is -1 where the stored value is NULL.
    std::vector<DailyRow> dailyRows(const std::string &fromDate) override;
    std::vector<GroupDayRow> groupRows() override;

    // --- whole tables (copying a list) -----------------------------------------------------------
    std::int64_t tableRowCount(TableId t) override;
    // Each call receives one reused row object, valid only during that call.
    void readTableRows(TableId t, const std::function<void(const TableRow &)> &each) override;
    // Also restarts the table's AUTOINCREMENT counter, except for the daily statistics.
    void clearTable(TableId t) override;
    // Missing or empty cells are written as NULL.
    void writeTableRows(TableId t, const std::vector<TableRow> &rows) override;
    // Throws when Cats.txt cannot be read.
    ListSideData readSideData() override;
    // Writes Cats.txt, then stores the name, entry count and group count in DBInfo.ddt; throws if
    // either write fails.
    void writeSideData(const ListSideData &side) override;
    // --- list views
    SqlFragment compile(std::string_view expression) override;
    SqlFragment both(const SqlFragment &a, const SqlFragment &b) override;
    SqlFragment fieldIs(const std::string &column, const std::optional<std::string> &value) override;
    std::int64_t countWhere(const SqlFragment &filter) override;
    void readEntries(const SqlFragment &filter, const std::vector<std::string> &columns,
                     const EntrySort &order, const std::function<bool(const EntryCursor &)> &row) override;
    std::vector<std::int64_t> orderedIndexes(const SqlFragment &filter, const EntrySort &order, bool reversed,
                                             std::int64_t limit) override;
    std::vector<EntryValues> entriesByIndex(const std::vector<std::int64_t> &indexes,
                                            const std::vector<std::string> &columns) override;
    std::vector<std::pair<std::optional<std::string>, std::int64_t>>
    valueCounts(const SqlFragment &filter, const std::string &column) override;
    void openSearchHits(const std::string &file) override;
    void closeSearchHits() override;
    SqlFragment searchHitsFilter() override;
    std::int64_t countSearchHits() override;
    void clearSearchHits() override;
    void search(const EntrySearch &what, const std::function<void(int)> &progress) override;
    std::vector<GroupDayRow> groupDays(const std::string &group, const std::string &from,
                                       const std::string &to) override;
    std::vector<GroupDayRow> groupRowsByGroup() override;
    std::vector<std::pair<std::string, std::int64_t>> groupSizes() override;
    bool setDailyValue(const std::string &date, const std::string &column,
                       const std::variant<std::int64_t, std::string> &value) override;
    bool addDailyRow(const std::string &date) override;
    sqlite3 *ownReadConnection() override;
    // --- the database's side data: where it lives, its name and count, the group list -------------
    bool keepsTableFiles() const override;
    std::vector<std::pair<std::string, std::string>> location() override;
    DBInfo readInfo() override;
    void writeInfo(const DBInfo &info) override;
    std::optional<std::vector<std::string>> readGroups() override;
    std::vector<std::string> saveGroups(const std::vector<std::string> &atRead,
                                        const std::vector<std::string> &ours) override;
    bool keepsErrorList() const override;
    void addErrorLine(const std::string &line) override;
    std::vector<std::string> errorLines() override;
    void rewriteErrorLines(
        const std::function<std::vector<std::string>(const std::vector<std::string> &current)> &merge)
        override;

private:
    // Entry statements for the current connection, made again when it changes.
    EntryStatements &entrySql();
    // The daily and group statistics statements, renewed the same way.
    SqliteStatStatements &statSql();

    // Borrowed, so the Database must outlive this store; its handle can change between calls,
    // which the caches check.
    Database &db_;
    // Null until the first entry call.
    std::unique_ptr<EntryStatements> entry_;
    // Null until the first statistics call.
    std::unique_ptr<SqliteStatStatements> stat_;
    // list views
    bool hitsOpen_ = false; // the search hits file is attached

    // --- mail log, schedules, a sending's recipients and the scan's reads ------------------------
public:
    std::optional<MailLogRow> mailLogRow(std::int64_t index) override;
    std::vector<MailLogRow> mailLogRows(bool byDate) override;
    std::int64_t addMailLogRow(const MailLogRow &row) override;
    void setMailLogComments(std::int64_t index, const std::string &comments) override;
    bool deleteMailLogRow(std::int64_t index) override;
    void clearMailLog() override;
    std::vector<ScheduleRow> scheduleRows() override;
    std::optional<ScheduleRow> scheduleRow(std::int64_t index) override;
    // An index above zero replaces that row, otherwise a new row is made; returns the row's index.
    std::int64_t storeScheduleRow(const ScheduleRow &row) override;
    bool deleteScheduleRow(std::int64_t index) override;
    // Null when the lock file cannot be opened or the lock is held elsewhere; the lock lasts as
    // long as the returned object.
    std::unique_ptr<StoreLock> tryScheduleRunLock() override;
    // Returns false when progress asked to stop; chunks copied before the stop stay committed.
    bool copyRecipients(sqlite3 *sendList, const std::string &filter, const SqlFragment *selection,
                        bool withNames, const CopyProgress &progress) override;
    // Null when the side reader cannot be opened.
    std::unique_ptr<BackgroundCount> backgroundCount(const std::string &filter) override;
    std::vector<std::string> entryAddresses(const std::string *group) override;
    // Text that changes when this connection or another one writes the entries' table file.
    std::optional<std::string> entriesVersion() override;
    // One spelling per group, ignoring letter case, taken from its lowest-Index entry.
    std::vector<std::string> entryGroups() override;

    // --- the list view's row commands (sqlite_store_rows.cpp) ------------------------------------
    std::optional<EntryHead> entryHead(std::int64_t index) override;
    std::vector<EntryHead> entriesAfter(std::int64_t after, int limit) override;
    bool setEntryField(std::int64_t index, const std::string &column, const FieldValue &value) override;
    bool toggleEntryField(std::int64_t index, const std::string &column) override;
    bool applyFlag(FlagChange change, std::int64_t index) override;
    void applyFlagToAll(FlagChange change) override;
    bool moveToGroup(std::int64_t index, const std::string &address, const std::string &group) override;
    void deleteEntries(const std::vector<std::int64_t> &indexes) override;
    void deleteAllEntries() override;
    void mergeAllGroups() override;

private:
    // Kept from one call to the next (a batch reaches them once per entry), made again for a new
    // connection.
    EntryWrites &rowWrites();
    std::optional<EntryWrites> rowWrites_;

    // --- other programs' changes, followed by the desktop (sqlite_store_watch.cpp) -----------------
public:
    OutsideChanges outsideChanges() override;
    std::int64_t ownWrites() override;

private:
    ChangeWatch watch_;
};

} // namespace orv::listdb
