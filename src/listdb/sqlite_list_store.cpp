// The list tables on SQLite: statements prepared once per connection and reused, since a long run
// (an import) reaches them once per request.
#include "listdb/sqlite_list_store.h"

#include "listdb/database.h"
#include "listdb/sql.h"

#include <exception>

namespace orv::listdb {

// The statements of a count. The group statements are made when first needed, so an older database
// without the group table still counts its days.
struct SqliteStatStatements {
    explicit SqliteStatStatements(sqlite3 *db)
        : handle(db),
          updateDay(db, "UPDATE mailstat SET Subscribes = coalesce(Subscribes, 0) + ?, "
                        "Unsubscribes = coalesce(Unsubscribes, 0) + ?, Bounces = coalesce(Bounces, 0) + ?, "
                        "Total = CASE WHEN ? THEN ? ELSE Total END WHERE Date = ?"),
          insertDay(db, "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) "
                        "VALUES (?, ?, ?, ?, ?)") {}
    Statement &bumpGroup() {
        if (!bumpGroup_)
            bumpGroup_.emplace(handle, "UPDATE mailsubs SET Count = coalesce(Count, 0) + ? "
                                       "WHERE Date = ? AND Category = ? COLLATE NOCASE");
        return *bumpGroup_;
    }
    Statement &insertGroup() {
        if (!insertGroup_)
            insertGroup_.emplace(handle, "INSERT INTO mailsubs (Date, Category, Count) VALUES (?, ?, ?)");
        return *insertGroup_;
    }

    sqlite3 *handle;
    Statement updateDay, insertDay;

private:
    std::optional<Statement> bumpGroup_, insertGroup_;
};

SqliteListStore::SqliteListStore(Database &db) : db_(db) {}

SqliteListStore::~SqliteListStore() = default;

SqliteStatStatements &SqliteListStore::statSql() {
    if (!stat_ || stat_->handle != db_.handle())
        stat_ = std::make_unique<SqliteStatStatements>(db_.handle());
    return *stat_;
}

std::vector<std::string> SqliteListStore::addStatCounts(const StatCounts &c) {
    sqlite3 *h = db_.handle();
    SqliteStatStatements &st = statSql();
    auto run = [](Statement &s) {
        try {
            s.run();
        } catch (...) {
            s.reset();
            throw;
        }
        s.reset();
    };
    // Alone, the day's row and its group rows commit together. Inside a caller's transaction (a
    // request's, a scan pass's, an import batch's) no savepoint is needed: a statement that fails
    // undoes its own changes and leaves the transaction open, and an UPDATE that changed nothing
    // needs no undoing, so a failing day row undoes this count only and a failing group row leaves the
    // day's count.
    std::optional<Transaction> tx;
    if (sqlite3_get_autocommit(h))
        tx.emplace(h);
    st.updateDay.bind(1, c.subscribes).bind(2, c.unsubscribes).bind(3, c.bounces).bind(4, c.total ? 1 : 0);
    st.updateDay.bind(5, c.total.value_or(-1)).bind(6, c.date);
    run(st.updateDay);
    if (sqlite3_changes(h) == 0) {
        st.insertDay.bind(1, c.date).bind(2, c.subscribes).bind(3, c.unsubscribes).bind(4, c.bounces);
        st.insertDay.bind(5, c.total.value_or(-1));
        run(st.insertDay);
    }
    std::vector<std::string> errors;
    for (const auto &[group, count] : c.groups) {
        try {
            Statement &bump = st.bumpGroup();
            bump.bind(1, count).bind(2, c.date).bind(3, group);
            run(bump);
            if (sqlite3_changes(h) == 0) {
                Statement &insert = st.insertGroup();
                insert.bind(1, c.date).bind(2, group).bind(3, count);
                run(insert);
            }
        } catch (const std::exception &e) {
            errors.push_back(e.what());
        }
    }
    if (tx)
        tx->commit();
    return errors;
}

std::vector<DailyRow> SqliteListStore::dailyRows(const std::string &fromDate) {
    std::vector<DailyRow> rows;
    Statement q(db_.handle(), "SELECT Date, Subscribes, Unsubscribes, Bounces, Notes, Total FROM mailstat "
                              "WHERE Date >= ? ORDER BY Date");
    q.bind(1, fromDate);
    while (q.step()) {
        DailyRow r;
        r.Date = q.getText(0);
        r.Subscribes = q.getInt64(1);
        r.Unsubscribes = q.getInt64(2);
        r.Bounces = q.getInt64(3);
        r.Notes = q.getText(4);
        r.Total = q.isNull(5) ? -1 : q.getInt64(5);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<GroupDayRow> SqliteListStore::groupRows() {
    std::vector<GroupDayRow> rows;
    Statement q(db_.handle(), "SELECT Date, Category, Count FROM mailsubs ORDER BY Date, Category");
    while (q.step())
        rows.push_back({q.getText(0), q.getText(1), q.getInt64(2)});
    return rows;
}

} // namespace orv::listdb
