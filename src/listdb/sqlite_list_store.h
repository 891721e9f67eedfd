// The list tables as SQLite table files attached into the list database's connection.
#pragma once

#include "listdb/list_store.h"

#include <memory>

namespace orv::listdb {

class Database;
struct EntryStatements;
struct SqliteStatStatements;

class SqliteListStore : public ListStore {
public:
    explicit SqliteListStore(Database &db);
    ~SqliteListStore() override;

    const char *engine() const override { return "SQLite"; }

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
    EntryStatements &entrySql();
    SqliteStatStatements &statSql();

    Database &db_;
    std::unique_ptr<EntryStatements> entry_;
    std::unique_ptr<SqliteStatStatements> stat_;
};

} // namespace orv::listdb
