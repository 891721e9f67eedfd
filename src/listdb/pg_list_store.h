// The list tables in a PostgreSQL database, through one libpq connection.
#pragma once

#include "listdb/list_store.h"
#include "listdb/pg_connection.h"

#include <memory>
#include <string>

namespace orv::listdb {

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

    // The connection, made again when the last one broke (a server restart) and no transaction of
    // this store is open; inside one, a broken connection fails what runs in it.
    PgConnection &connection();

private:
    friend class PgListTransaction;
    std::string uri_, password_;
    std::unique_ptr<PgConnection> conn_;
    bool inRequest_ = false; // a transaction of beginRequest is open
    // list views
    void ensureSearchHits();
    const PgConnection *hitsOn_ = nullptr; // the connection whose session holds the hits table
};

} // namespace orv::listdb
