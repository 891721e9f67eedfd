// The list tables in a PostgreSQL database, through one libpq connection.
#pragma once

#include "listdb/list_store.h"
#include "listdb/pg_connection.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv::listdb {

// A compiled filter's values in PostgreSQL's text form.
std::vector<PgValue> pgParams(const std::vector<SqlParam> &params);

// A filter as a condition for the server, "TRUE" for none, and the condition's values: a fragment of
// this store, or an expression compiled here (throws FilterError).
struct PgCondition {
    std::string sql;
    std::vector<PgValue> values;
};
PgCondition pgCondition(const SqlFragment &compiled);
PgCondition pgCondition(const std::string &filter);

// Not thread-safe: one connection, used from one thread.
class PgListStore : public ListStore {
public:
    // Connects; throws PgError. The database must hold a list of this program's schema version
    // (std::runtime_error otherwise).
    PgListStore(const std::string &uri, const std::string &password = {});

    const char *engine() const override { return "PostgreSQL"; }

    std::unique_ptr<ListTransaction> beginRequest() override;
    std::unique_ptr<ListTransaction> beginBatch() override;
    bool otherWriterWaiting() override;
    std::optional<std::int64_t> findEntry(const std::string &address, const std::string *group) override;
    std::vector<std::int64_t> findEntries(const std::string &address, const std::string *group,
                                          int limit) override;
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

    std::int64_t countEntries(const std::string &filter) override;
    std::vector<std::int64_t> entryIndexes(const std::string &filter) override;

    std::vector<std::string> addStatCounts(const StatCounts &counts) override;
    std::vector<DailyRow> dailyRows(const std::string &fromDate) override;
    std::vector<GroupDayRow> groupRows() override;

    // --- whole tables (copying a list) -----------------------------------------------------------
    std::int64_t tableRowCount(TableId t) override;
    void readTableRows(TableId t, const std::function<void(const TableRow &)> &each) override;
    void clearTable(TableId t) override;
    void writeTableRows(TableId t, const std::vector<TableRow> &rows) override;
    ListSideData readSideData() override;
    void writeSideData(const ListSideData &side) override;

    // --- a long run's look-ahead (pg_store_import.cpp) -------------------------------------------
    void lookAhead(const std::vector<std::string> &addresses) override;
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

    // The connection, made again when the last one broke (a server restart) and no transaction of
    // this store is open; inside one, a broken connection fails what runs in it.
    PgConnection &connection();

private:
    friend class PgListTransaction;
    friend class PgSavepoint;

    // The look-ahead: while a transaction of this store holds the list's write lock, no other program
    // writes the entries, so the entries of the announced addresses (folded) are known here and kept
    // up to date by this store's own writes; their new entries get numbers taken from the table's
    // sequence in advance and are sent with one COPY per slice. Dropped when the transaction ends.
    struct KnownEntry {
        std::int64_t index;
        std::optional<std::string> group; // folded; none matches no group
    };
    const std::vector<KnownEntry> *knownEntries(const std::string &address) const;
    // Queues the new entry when its address is known and a number is at hand; false otherwise.
    bool queueInsert(const std::string &address, const std::string &group, const std::string &comments,
                     const std::string &name, const core::TORVAddress &fields, bool sendRights,
                     const std::string &insertDate);
    // Queues a known entry's new fields while the look-ahead runs; false otherwise. The updates of
    // one entry merge into one (the comments replaced, every other field by the last non-empty value).
    bool queueUpdate(std::int64_t index, const std::string &comments, const std::string &name,
                     const core::TORVAddress &fields);
    // Sends everything queued and waits for it; throws PgError (the transaction has then failed).
    void flushQueued();
    // The look-ahead's turn at each slice: waits for the rows sent at the last turn, sends the
    // updates that waited for them, looks the slice's new addresses up, then sends the rows queued
    // since without waiting, so that the server stores them while this program works on the slice.
    void sendQueuedRowsAhead();
    struct QueuedUpdate {
        std::string comments;
        // Name, Salutation, Surname, Company, Address, City, State, ZIP, Country ("" keeps the value)
        std::vector<std::string> fields;
    };
    using QueuedUpdates = std::map<std::int64_t, QueuedUpdate>;
    void sendUpdates(QueuedUpdates &updates);
    // The transaction ended or its work was undone: what was known or queued goes.
    void dropLookAhead();
    std::unordered_map<std::string, std::vector<KnownEntry>> known_;
    std::vector<std::int64_t> freeIds_;
    std::size_t nextFreeId_ = 0;
    std::string queuedRows_;
    int queued_ = 0;
    QueuedUpdates updates_;           // queued since the last rows were sent: may be of queued rows
    QueuedUpdates updatesBehindSent_; // of rows sent and maybe not yet stored: sent once they are

    std::string uri_, password_;
    std::unique_ptr<PgConnection> conn_;
    // Outside the requests' transactions: the error list's lines, committed apart from the request
    // that failed, and the question whether another writer waits while rows are under way.
    std::unique_ptr<PgConnection> errorsConn_;
    PgConnection &sideConnection();
    bool inRequest_ = false; // a transaction of beginRequest is open
    static constexpr int kWaitCheckMs = 50;
    std::chrono::steady_clock::time_point waitAsked_{};
    bool writerWaited_ = false;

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
    std::int64_t storeScheduleRow(const ScheduleRow &row) override;
    bool deleteScheduleRow(std::int64_t index) override;
    std::unique_ptr<StoreLock> tryScheduleRunLock() override;
    bool copyRecipients(sqlite3 *sendList, const std::string &filter, const SqlFragment *selection,
                        bool withNames, const CopyProgress &progress) override;
    std::unique_ptr<BackgroundCount> backgroundCount(const std::string &filter) override;
    std::vector<std::string> entryAddresses(const std::string *group) override;
    std::optional<std::string> entriesVersion() override;
    std::vector<std::string> entryGroups() override;

    // --- the list view's row commands (pg_store_rows.cpp) ----------------------------------------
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

    // --- the scan journal kept with the list (pg_store_scan_journal.cpp) -------------------------
    bool keepsScanJournal() const override { return true; }
    void pruneScanJournal(std::int64_t before) override;
    std::optional<int> scanRecord(const std::string &key) override;
    bool addScanRecord(const std::string &key, int outcome, std::int64_t acted) override;
    std::unique_ptr<StoreLock> claimScanKey(const std::string &key) override;

    // --- other programs' changes, followed by the desktop (pg_store_watch.cpp) ---------------------
    // Triggers of the entries, statistics and schedule tables announce a transaction's changes on a
    // channel per part when it commits; the store listens from its first look on and drains what
    // arrived without waiting.
    OutsideChanges outsideChanges() override;
    std::int64_t ownWrites() override;

private:
    // Sorts what arrived into other programs' changes (kept for the next look) and this store's own.
    void takeNotifications();
    int connects_ = 0;              // connections made again after a lost one
    int listeningOn_ = -1;          // connects_ when the channels were listened on (-1: not yet)
    std::int64_t writesBefore_ = 0; // the writes of the connections lost
    std::int64_t ownNotices_ = 0;   // this store's own announced commits
    OutsideChanges arrived_;
    std::chrono::steady_clock::time_point nextConnectTry_{};

    // --- the search hits kept per home; the group-statistics rows ------------------------------------
    // The home's hits table (quoted), made first when the list has none yet; throws when no hits file
    // was opened.
    std::string hitsTable();
    std::optional<std::int64_t> home_;     // the key of the home whose hits file is open
    std::optional<std::int64_t> hitsMade_; // the home whose hits table is known to exist
    // The rows (date, group, count) a statement gives.
    std::vector<GroupDayRow> groupDayRows(const std::string &sql, const std::vector<PgValue> &params = {});
};

} // namespace orv::listdb
