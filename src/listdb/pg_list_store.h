// The list tables in a PostgreSQL database, through one libpq connection.
#pragma once

#include "listdb/list_store.h"
#include "listdb/pg_connection.h"

#include <string>

namespace orv::listdb {

// Not thread-safe: one connection, used from one thread.
class PgListStore : public ListStore {
public:
    // Connects; throws PgError. The database must hold a list of this program's schema version
    // (std::runtime_error otherwise).
    PgListStore(const std::string &uri, const std::string &password = {});

    const char *engine() const override { return "PostgreSQL"; }
    std::vector<std::string> addStatCounts(const StatCounts &counts) override;
    std::vector<DailyRow> dailyRows(const std::string &fromDate) override;
    std::vector<GroupDayRow> groupRows() override;

    PgConnection &connection() { return conn_; }

private:
    PgConnection conn_;
};

} // namespace orv::listdb
