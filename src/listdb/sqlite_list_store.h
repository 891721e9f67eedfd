// The list tables as SQLite table files attached into the list database's connection.
#pragma once

#include "listdb/list_store.h"

#include <memory>

namespace orv::listdb {

class Database;
struct SqliteStatStatements;

class SqliteListStore : public ListStore {
public:
    explicit SqliteListStore(Database &db);
    ~SqliteListStore() override;

    const char *engine() const override { return "SQLite"; }
    std::vector<std::string> addStatCounts(const StatCounts &counts) override;
    std::vector<DailyRow> dailyRows(const std::string &fromDate) override;
    std::vector<GroupDayRow> groupRows() override;

private:
    SqliteStatStatements &statSql();

    Database &db_;
    std::unique_ptr<SqliteStatStatements> stat_;
};

} // namespace orv::listdb
