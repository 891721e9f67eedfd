// The list tables on PostgreSQL. A count is one upsert per row, so two programs counting the same
// day at once both land (the row lock of ON CONFLICT orders them) and none is lost.
#include "listdb/pg_list_store.h"

#include "listdb/pg_schema.h"

#include <stdexcept>

namespace orv::listdb {

PgListStore::PgListStore(const std::string &uri, const std::string &password) : conn_(uri, password) {
    std::optional<int> version = pgSchemaVersion(conn_);
    if (!version)
        throw std::runtime_error("the database holds no Orvantis list (see orvantis db create)");
    if (*version > kPgSchemaVersion)
        throw std::runtime_error("the list was made by a later version of Orvantis (schema " +
                                 std::to_string(*version) + ")");
}

std::vector<std::string> PgListStore::addStatCounts(const StatCounts &c) {
    // Alone, the day's row and its group rows commit together. Inside a caller's transaction they
    // are part of it, in a savepoint: a failing statement would otherwise end the caller's whole
    // transaction, where a failing count must undo this count only. Each group row has a savepoint
    // of its own, so a group row that fails leaves the day's count.
    const bool own = !conn_.inTransaction();
    conn_.run(own ? "BEGIN" : "SAVEPOINT orv_count");
    std::vector<std::string> errors;
    try {
        conn_.exec(
            "INSERT INTO mailstat (\"Date\", \"Subscribes\", \"Unsubscribes\", \"Bounces\", \"Total\") "
            "VALUES ($1, $2, $3, $4, coalesce($5::integer, -1)) ON CONFLICT (\"Date\") DO UPDATE SET "
            "\"Subscribes\" = coalesce(mailstat.\"Subscribes\", 0) + excluded.\"Subscribes\", "
            "\"Unsubscribes\" = coalesce(mailstat.\"Unsubscribes\", 0) + excluded.\"Unsubscribes\", "
            "\"Bounces\" = coalesce(mailstat.\"Bounces\", 0) + excluded.\"Bounces\", "
            "\"Total\" = coalesce($5::integer, mailstat.\"Total\")",
            {c.date, pgValue(c.subscribes), pgValue(c.unsubscribes), pgValue(c.bounces),
             c.total ? pgValue(*c.total) : PgValue()});
        for (const auto &[group, count] : c.groups) {
            conn_.run("SAVEPOINT orv_group");
            try {
                conn_.exec("INSERT INTO mailsubs (\"Date\", \"Category\", \"Count\") VALUES ($1, $2, $3) "
                           "ON CONFLICT (\"Date\", orv_fold(\"Category\")) DO UPDATE SET "
                           "\"Count\" = coalesce(mailsubs.\"Count\", 0) + excluded.\"Count\"",
                           {c.date, group, pgValue(count)});
                conn_.run("RELEASE SAVEPOINT orv_group");
            } catch (const PgError &e) {
                if (e.connectionLost())
                    throw;
                conn_.run("ROLLBACK TO SAVEPOINT orv_group");
                errors.push_back(e.what());
            }
        }
        conn_.run(own ? "COMMIT" : "RELEASE SAVEPOINT orv_count");
    } catch (...) {
        if (conn_.alive())
            try {
                conn_.run(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT orv_count; RELEASE SAVEPOINT orv_count");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
        throw;
    }
    return errors;
}

std::vector<DailyRow> PgListStore::dailyRows(const std::string &fromDate) {
    PgResult r =
        conn_.exec("SELECT \"Date\"::text, \"Subscribes\", \"Unsubscribes\", \"Bounces\", \"Notes\", "
                   "\"Total\" FROM mailstat WHERE \"Date\" >= coalesce(nullif($1, '')::date, '-infinity') "
                   "ORDER BY \"Date\"",
                   {fromDate});
    std::vector<DailyRow> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back({r.text(i, 0), r.int64(i, 1), r.int64(i, 2), r.int64(i, 3), r.text(i, 4),
                        r.isNull(i, 5) ? -1 : r.int64(i, 5)});
    return rows;
}

std::vector<GroupDayRow> PgListStore::groupRows() {
    // Groups in the order of the table files' index: ASCII letter case ignored, then bytes.
    PgResult r = conn_.exec("SELECT \"Date\"::text, \"Category\", \"Count\" FROM mailsubs "
                            "ORDER BY \"Date\", orv_fold(\"Category\") COLLATE \"C\"");
    std::vector<GroupDayRow> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back({r.text(i, 0), r.text(i, 1), r.int64(i, 2)});
    return rows;
}

} // namespace orv::listdb
