// The list tables on SQLite: statements prepared once per connection and reused, since a long run
// (an import) reaches them once per request.
#include "listdb/sqlite_list_store.h"

#include "listdb/database.h"
#include "listdb/entry_statements.h"
#include "listdb/filtered_entries.h"
#include "listdb/sql.h"

#include <exception>

namespace orv::listdb {

// The statements of a count. The group statements are made when first needed, so an older database
// without the group table still counts its days.
struct SqliteStatStatements {
    // Prepares the two daily-row statements on the given connection and keeps the handle, which
    // statSql compares with the current one. In updateDay the fourth parameter decides Total: a
    // nonzero flag writes the fifth value, zero keeps the stored Total. The three counts are added
    // to their columns, with NULL read as 0.
    explicit SqliteStatStatements(sqlite3 *db)
        : handle(db),
          updateDay(db, "UPDATE mailstat SET Subscribes = coalesce(Subscribes, 0) + ?, "
                        "Unsubscribes = coalesce(Unsubscribes, 0) + ?, Bounces = coalesce(Bounces, 0) + ?, "
                        "Total = CASE WHEN ? THEN ? ELSE Total END WHERE Date = ?"),
          insertDay(db, "INSERT INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) "
                        "VALUES (?, ?, ?, ?, ?)") {}
    // Prepared on the first call and kept in the optional for every later count on this
    // connection. addStatCounts calls it inside its per-group try, so a failure to prepare becomes
    // that group's error message and does not stop the day's count.
    Statement &bumpGroup() {
        if (!bumpGroup_)
            bumpGroup_.emplace(handle, "UPDATE mailsubs SET Count = coalesce(Count, 0) + ? "
                                       "WHERE Date = ? AND Category = ? COLLATE NOCASE");
        return *bumpGroup_;
    }
    // Same lazy pattern as bumpGroup, reached only when a bump changed no row.
    Statement &insertGroup() {
        if (!insertGroup_)
            insertGroup_.emplace(handle, "INSERT INTO mailsubs (Date, Category, Count) VALUES (?, ?, ?)");
        return *insertGroup_;
    }

    // The connection these statements were prepared on; a prepared statement belongs to its own
    // connection.
    sqlite3 *handle;
    Statement updateDay, insertDay;

private:
    // Empty until a count with groups first needs them.
    std::optional<Statement> bumpGroup_, insertGroup_;
};

// Nothing is prepared here; entrySql and statSql prepare on first use against whatever connection
// db_ then holds.
SqliteListStore::SqliteListStore(Database &db) : db_(db) {}

SqliteListStore::~SqliteListStore() = default;

// Makes the entry statements on first use and again whenever db_ reports a different handle, so a
// reopened database never runs statements from the old connection; the unique_ptr destroys the
// replaced set.
EntryStatements &SqliteListStore::entrySql() {
    if (!entry_ || entry_->handle != db_.handle())
        entry_ = std::make_unique<EntryStatements>(db_.handle());
    return *entry_;
}

namespace {
class SqliteTransaction : public ListTransaction {
public:
    // The Transaction member starts the transaction on construction, and commit forwards to it.
    explicit SqliteTransaction(sqlite3 *db) : tx_(db) {}
    void commit() override { tx_.commit(); }

private:
    Transaction tx_;
};

// Runs a statement that returns no rows and makes it ready for the next run, also when it fails.
void runOnce(Statement &s) {
    // Resetting on the failure path too leaves the cached statement ready for its next caller, and
    // the exception is rethrown unchanged.
    try {
        s.run();
    } catch (...) {
        s.reset();
        throw;
    }
    s.reset();
}
} // namespace

// When the connection is already inside a transaction (autocommit off), nothing new is started and
// null is returned, so the request's writes join the open transaction; callers must accept a null
// result.
std::unique_ptr<ListTransaction> SqliteListStore::beginRequest() {
    // BEGIN IMMEDIATE takes the list's write lock: another program's request waits for this one.
    if (!sqlite3_get_autocommit(db_.handle()))
        return nullptr;
    return std::make_unique<SqliteTransaction>(db_.handle());
}

// Unlike beginRequest, always constructs a new transaction without checking autocommit.
std::unique_ptr<ListTransaction> SqliteListStore::beginBatch() {
    return std::make_unique<SqliteTransaction>(db_.handle());
}

bool SqliteListStore::otherWriterWaiting() {
    return db_.otherWriterWaiting();
}

std::optional<std::int64_t> SqliteListStore::findEntry(const std::string &address, const std::string *group) {
    // With a group, the group-filtered statement is used and the group text takes parameter 2.
    Statement &q = group ? entrySql().findByItemGroup : entrySql().findByItem;
    // Resetting first makes a statement left mid-step by an earlier call start over.
    q.reset();
    q.bindNoCopy(1, address); // reset below, before the texts go
    if (group)
        q.bindNoCopy(2, *group);
    std::optional<std::int64_t> found;
    // Only the first matching row is read; nullopt when none matches.
    if (q.step())
        found = q.getInt64(0);
    // This reset ends the statement's use of the strings bound without copying, while address and
    // group are still alive.
    q.reset();
    return found;
}

std::vector<std::int64_t> SqliteListStore::findEntries(const std::string &address, const std::string *group,
                                                       int limit) {
    Statement &q = group ? entrySql().findAllByItemGroup : entrySql().findAllByItem;
    q.reset();
    q.bindNoCopy(1, address); // reset below, before the texts go
    // The limit follows the last text parameter: position 3 with a group, 2 without.
    if (group)
        q.bindNoCopy(2, *group).bind(3, limit);
    else
        q.bind(2, limit);
    std::vector<std::int64_t> found;
    while (q.step())
        found.push_back(q.getInt64(0));
    q.reset();
    return found;
}

void SqliteListStore::insertEntry(const std::string &address, const std::string &group,
                                  const std::string &comments, const std::string &name,
                                  const core::TORVAddress &f, bool sendRights,
                                  const std::string &insertDate) {
    // An entry is plain when the name and every address field are empty; the five-parameter insert
    // then leaves the other columns to the table. Example: an address with only comments and a
    // group takes insertPlain.
    const bool plain = name.empty() && f.firstName.empty() && f.surname.empty() && f.company.empty() &&
                       f.address.empty() && f.city.empty() && f.state.empty() && f.zip.empty() &&
                       f.country.empty();
    Statement &ins = plain ? entrySql().insertPlain : entrySql().insert;
    ins.reset();
    if (plain) // the texts outlive the statement's run, which ends in reset (both forms)
        ins.bindNoCopy(1, address)
            .bindNoCopy(2, group)
            .bindNoCopy(3, comments)
            .bind(4, sendRights)
            .bindNoCopy(5, insertDate);
    else
        ins.bindAllNoCopy(address, group, comments, name, f.firstName, sendRights, f.surname, f.company,
                          f.address, f.city, f.state, f.zip, f.country, insertDate);
    runOnce(ins);
}

void SqliteListStore::updateEntryFields(std::int64_t index, const std::string &comments,
                                        const std::string &name, const core::TORVAddress &f) {
    // Binds the index first, then the texts in the statement's parameter order, with the same
    // reset-before and runOnce pattern as the other writes.
    Statement &u = entrySql().updateOld;
    u.reset();
    u.bindAllNoCopy(index, comments, name, f.firstName, f.surname, f.company, f.address, f.city, f.state,
                    f.zip, f.country);
    runOnce(u);
}

void SqliteListStore::deleteEntry(std::int64_t index) {
    Statement &d = entrySql().remove;
    d.reset();
    d.bind(1, index);
    runOnce(d);
}

std::optional<BounceInfo> SqliteListStore::bounceInfo(const std::string &address) {
    Statement &q = entrySql().bounceInfo;
    q.reset();
    q.bind(1, address);
    std::optional<BounceInfo> found;
    // Builds BounceInfo from the first row's three columns in order; nullopt when the address has
    // no row.
    if (q.step())
        found = BounceInfo{q.getInt64(0), q.getInt64(1), q.getText(2)};
    q.reset();
    return found;
}

void SqliteListStore::countBounce(std::int64_t index, const std::string &date, long long bounces) {
    Statement &u = entrySql().countBounce;
    u.reset();
    u.bindAll(index, date, bounces);
    runOnce(u);
}

std::optional<EntryRights> SqliteListStore::entryRights(std::int64_t index) {
    Statement &q = entrySql().entryOf;
    q.reset();
    q.bind(1, index);
    std::optional<EntryRights> found;
    // The first row supplies EntryRights' text and flag; nullopt when no entry has this index.
    if (q.step())
        found = EntryRights{q.getText(0), q.getBool(1)};
    q.reset();
    return found;
}

void SqliteListStore::changeAddress(std::int64_t index, const std::string &address) {
    Statement &u = entrySql().changeItem;
    u.reset();
    u.bindAll(index, address);
    runOnce(u);
}

std::int64_t SqliteListStore::countEntries(const std::string &filter) {
    // The filter text is compiled to a SQL fragment and counted on the main connection.
    return listdb::countEntries(db_.handle(), compileFilter(filter));
}

std::vector<std::int64_t> SqliteListStore::entryIndexes(const std::string &filter) {
    std::vector<std::int64_t> out;
    // Rows arrive in Index order, and returning true asks forEachEntry for the next one.
    forEachEntry(db_.handle(), compileFilter(filter), {"Index"}, EntryOrder::Index, [&](Statement &st) {
        out.push_back(st.getInt64(0));
        return true;
    });
    return out;
}

SqliteStatStatements &SqliteListStore::statSql() {
    // Same per-connection renewal as entrySql.
    if (!stat_ || stat_->handle != db_.handle())
        stat_ = std::make_unique<SqliteStatStatements>(db_.handle());
    return *stat_;
}

// Updates the day row and inserts it only when the update matched none, then does the same for
// each group row. A failing day row throws before any commit. A failing group row is caught and
// its message returned, so the day and the other groups still count.
std::vector<std::string> SqliteListStore::addStatCounts(const StatCounts &c) {
    sqlite3 *h = db_.handle();
    SqliteStatStatements &st = statSql();
    // Alone, the day's row and its group rows commit together. Inside a caller's transaction (a
    // request's, a scan pass's, an import batch's) no savepoint is needed: a statement that fails
    // undoes its own changes and leaves the transaction open, and an UPDATE that changed nothing
    // needs no undoing, so a failing day row undoes this count only and a failing group row leaves the
    // day's count.
    std::optional<Transaction> tx;
    // A transaction is opened only when none is open, and only this one is committed at the end.
    if (sqlite3_get_autocommit(h))
        tx.emplace(h);
    // Parameter 4 says whether a total was given; without one, -1 fills parameter 5 and the CASE
    // keeps the stored Total. Example: a total of 120 binds 1 and 120.
    st.updateDay.bind(1, c.subscribes).bind(2, c.unsubscribes).bind(3, c.bounces).bind(4, c.total ? 1 : 0);
    st.updateDay.bind(5, c.total.value_or(-1)).bind(6, c.date);
    runOnce(st.updateDay);
    // sqlite3_changes still reports the UPDATE after runOnce's reset; 0 means no row exists for
    // this date, so one is inserted with Total -1 when no total was given.
    if (sqlite3_changes(h) == 0) {
        st.insertDay.bind(1, c.date).bind(2, c.subscribes).bind(3, c.unsubscribes).bind(4, c.bounces);
        st.insertDay.bind(5, c.total.value_or(-1));
        runOnce(st.insertDay);
    }
    std::vector<std::string> errors;
    // Each group has its own try, so one failing group does not stop the others.
    for (const auto &[group, count] : c.groups) {
        try {
            Statement &bump = st.bumpGroup();
            bump.bind(1, count).bind(2, c.date).bind(3, group);
            runOnce(bump);
            if (sqlite3_changes(h) == 0) {
                Statement &insert = st.insertGroup();
                insert.bind(1, c.date).bind(2, group).bind(3, count);
                runOnce(insert);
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
    // Prepared on every call rather than cached; returns the rows from fromDate on in Date order,
    // comparing the stored Date values.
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
        // A NULL Total becomes -1, the same value addStatCounts stores when no total is given.
        r.Total = q.isNull(5) ? -1 : q.getInt64(5);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<GroupDayRow> SqliteListStore::groupRows() {
    std::vector<GroupDayRow> rows;
    // Every group row, ordered by date and then by group name.
    Statement q(db_.handle(), "SELECT Date, Category, Count FROM mailsubs ORDER BY Date, Category");
    while (q.step())
        rows.push_back({q.getText(0), q.getText(1), q.getInt64(2)});
    return rows;
}

} // namespace orv::listdb
