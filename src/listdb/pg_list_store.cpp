// The list tables on PostgreSQL. A count is one upsert per row, so two programs counting the same
// day at once both land (the row lock of ON CONFLICT orders them) and none is lost.
#include "listdb/pg_list_store.h"

#include "listdb/filter_expression.h"
#include "listdb/pg_schema.h"

#include "core/text.h"

#include <charconv>
#include <chrono>
#include <stdexcept>

namespace orv::listdb {

PgListStore::PgListStore(const std::string &uri, const std::string &password)
    : uri_(uri), password_(password), conn_(std::make_unique<PgConnection>(uri, password)) {
    std::optional<int> version = pgSchemaVersion(*conn_);
    if (!version)
        throw std::runtime_error("the database holds no Orvantis list (see orvantis db create)");
    if (*version > kPgSchemaVersion)
        throw std::runtime_error("the list was made by a later version of Orvantis (schema " +
                                 std::to_string(*version) + ")");
}

PgConnection &PgListStore::connection() {
    if (!conn_->alive() && !inRequest_) {
        auto fresh = std::make_unique<PgConnection>(uri_, password_);
        writesBefore_ += conn_->writes();
        conn_ = std::move(fresh);
        ++connects_;
    }
    flushQueued(); // what follows may read them
    return *conn_;
}

PgConnection &PgListStore::sideConnection() {
    if (!errorsConn_ || !errorsConn_->alive())
        errorsConn_ = std::make_unique<PgConnection>(uri_, password_);
    return *errorsConn_;
}

// One request's transaction. The list's write lock (a transaction-level advisory lock, let go at the
// end) orders the requests of every program on the list as the table files' lock does: a request
// looks an address up and writes it with no other request in between, so no request is lost or
// doubled and no serialisation failure can arise between them. Readers do not wait for it.
class PgListTransaction : public ListTransaction {
public:
    PgListTransaction(PgListStore &store, bool batch) : store_(store), batch_(batch) {
        PgConnection &c = store.connection();
        c.run("BEGIN");
        store.inRequest_ = true;
        try {
            c.exec("SELECT pg_advisory_xact_lock($1)", {pgValue(kListWriteLock)});
        } catch (...) {
            rollback();
            throw;
        }
    }
    ~PgListTransaction() override {
        if (store_.inRequest_)
            rollback();
    }
    // After a failed statement, which the request met as an error and answered, the request is rolled
    // back whole: on the server a failed statement ends the transaction. A batch's earlier requests
    // were answered as done, so losing them is an error.
    void commit() override {
        store_.flushQueued();
        if (store_.conn_->transactionFailed()) {
            rollback();
            if (batch_)
                throw PgError("the batch's changes were rolled back after a failed statement", "", false);
            return;
        }
        store_.dropLookAhead();
        PgResult r = store_.conn_->exec("COMMIT");
        store_.inRequest_ = false;
        if (r.status() != "COMMIT")
            throw PgError("the request's changes were rolled back after a failed statement", "", false);
    }

private:
    static constexpr std::int64_t kListWriteLock = 0x4f52564c495354; // "ORVLIST"
    void rollback() {
        store_.inRequest_ = false;
        store_.dropLookAhead();
        if (store_.conn_->alive())
            try {
                store_.conn_->run("ROLLBACK");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
    }
    PgListStore &store_;
    bool batch_;
};

// A batch inside a transaction that is open already: undone alone unless released. What the
// look-ahead knew goes with an undone batch.
class PgSavepoint : public ListTransaction {
public:
    explicit PgSavepoint(PgListStore &store) : store_(store), c_(store.connection()) {
        c_.run("SAVEPOINT orv_batch");
    }
    ~PgSavepoint() override {
        if (done_)
            return;
        store_.dropLookAhead();
        if (c_.alive())
            try {
                c_.run("ROLLBACK TO SAVEPOINT orv_batch; RELEASE SAVEPOINT orv_batch");
            } catch (const PgError &) {
                // The caller's transaction failed or the connection broke: the caller meets it.
            }
    }
    void commit() override {
        store_.flushQueued();
        c_.run("RELEASE SAVEPOINT orv_batch");
        done_ = true;
    }

private:
    PgListStore &store_;
    PgConnection &c_;
    bool done_ = false;
};

std::unique_ptr<ListTransaction> PgListStore::beginBatch() {
    if (inRequest_ || connection().inTransaction())
        return std::make_unique<PgSavepoint>(*this);
    return std::make_unique<PgListTransaction>(*this, true);
}

bool PgListStore::otherWriterWaiting() {
    // Another session waiting for the list's write lock, which this one holds. The server is asked
    // at most every kWaitCheckMs (each question is a round trip and a walk over the server's lock
    // table, which a long run would otherwise pay every few requests); a writer waits that much
    // longer at most. Inside a request the question goes through the side connection: the queued
    // entries stay queued, and the rows under way are not waited for.
    const auto now = std::chrono::steady_clock::now();
    if (now - waitAsked_ < std::chrono::milliseconds(kWaitCheckMs))
        return writerWaited_;
    waitAsked_ = now;
    writerWaited_ =
        (inRequest_ ? sideConnection() : connection())
            .exec("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                  "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()))")
            .boolean(0, 0);
    return writerWaited_;
}

std::unique_ptr<ListTransaction> PgListStore::beginRequest() {
    if (inRequest_) // inside a batch: its queued entries stay queued
        return nullptr;
    if (connection().inTransaction())
        return nullptr;
    return std::make_unique<PgListTransaction>(*this, false);
}

namespace {
const char *kFindByItem =
    "SELECT \"Index\" FROM mailist WHERE orv_fold(\"Item\") COLLATE \"C\" = orv_fold($1) ";
} // namespace

std::optional<std::int64_t> PgListStore::findEntry(const std::string &address, const std::string *group) {
    if (const auto *known = knownEntries(address)) {
        const std::string folded = group ? core::lowerAscii(*group) : std::string();
        for (const KnownEntry &e : *known)
            if (!group || e.group == folded)
                return e.index;
        return std::nullopt;
    }
    PgResult r =
        group ? connection().exec(
                    std::string(kFindByItem) +
                        "AND orv_fold(\"Category\") COLLATE \"C\" = orv_fold($2) ORDER BY \"Index\" LIMIT 1",
                    {address, *group})
              : connection().exec(std::string(kFindByItem) + "ORDER BY \"Index\" LIMIT 1", {address});
    if (r.rows() == 0)
        return std::nullopt;
    return r.int64(0, 0);
}

std::vector<std::int64_t> PgListStore::findEntries(const std::string &address, const std::string *group,
                                                   int limit) {
    if (const auto *known = knownEntries(address)) {
        const std::string folded = group ? core::lowerAscii(*group) : std::string();
        std::vector<std::int64_t> found;
        for (const KnownEntry &e : *known)
            if ((!group || e.group == folded) && static_cast<int>(found.size()) < limit)
                found.push_back(e.index);
        return found;
    }
    PgResult r =
        group ? connection().exec(
                    std::string(kFindByItem) +
                        "AND orv_fold(\"Category\") COLLATE \"C\" = orv_fold($2) ORDER BY \"Index\" LIMIT $3",
                    {address, *group, pgValue(limit)})
              : connection().exec(std::string(kFindByItem) + "ORDER BY \"Index\" LIMIT $2",
                                  {address, pgValue(limit)});
    std::vector<std::int64_t> found;
    for (int i = 0; i < r.rows(); ++i)
        found.push_back(r.int64(i, 0));
    return found;
}

void PgListStore::insertEntry(const std::string &address, const std::string &group,
                              const std::string &comments, const std::string &name,
                              const core::TORVAddress &f, bool sendRights, const std::string &insertDate) {
    if (queueInsert(address, group, comments, name, f, sendRights, insertDate))
        return;
    connection().exec(
        "INSERT INTO mailist (\"Item\", \"Category\", \"Bounces\", \"Comments\", \"Name\", \"Salutation\", "
        "\"SendRights\", \"Surname\", \"Company\", \"Address\", \"City\", \"State\", \"ZIP\", \"Country\", "
        "\"LastBounce\", \"Status\", \"NewUser\", \"SearchHit\", \"Tagged\", \"PlainText\", \"InsertDate\") "
        "VALUES ($1, $2, 0, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, NULL, -1, true, false, false, "
        "false, "
        "$14)",
        {address, group, comments, name, f.firstName, pgValue(sendRights), f.surname, f.company, f.address,
         f.city, f.state, f.zip, f.country, insertDate});
}

void PgListStore::updateEntryFields(std::int64_t index, const std::string &comments, const std::string &name,
                                    const core::TORVAddress &f) {
    if (queueUpdate(index, comments, name, f))
        return;
    connection().exec("UPDATE mailist SET \"Comments\" = $2, "
                      "\"Name\" = CASE WHEN $3 <> '' THEN $3 ELSE \"Name\" END, "
                      "\"Salutation\" = CASE WHEN $4 <> '' THEN $4 ELSE \"Salutation\" END, "
                      "\"Surname\" = CASE WHEN $5 <> '' THEN $5 ELSE \"Surname\" END, "
                      "\"Company\" = CASE WHEN $6 <> '' THEN $6 ELSE \"Company\" END, "
                      "\"Address\" = CASE WHEN $7 <> '' THEN $7 ELSE \"Address\" END, "
                      "\"City\" = CASE WHEN $8 <> '' THEN $8 ELSE \"City\" END, "
                      "\"State\" = CASE WHEN $9 <> '' THEN $9 ELSE \"State\" END, "
                      "\"ZIP\" = CASE WHEN $10 <> '' THEN $10 ELSE \"ZIP\" END, "
                      "\"Country\" = CASE WHEN $11 <> '' THEN $11 ELSE \"Country\" END "
                      "WHERE \"Index\" = $1",
                      {pgValue(index), comments, name, f.firstName, f.surname, f.company, f.address, f.city,
                       f.state, f.zip, f.country});
}

void PgListStore::deleteEntry(std::int64_t index) {
    connection().exec("DELETE FROM mailist WHERE \"Index\" = $1", {pgValue(index)});
    known_.clear(); // looked up from the server again
}

std::optional<BounceInfo> PgListStore::bounceInfo(const std::string &address) {
    PgResult r =
        connection().exec("SELECT \"Index\", \"Bounces\", \"LastBounce\"::text FROM mailist "
                          "WHERE orv_fold(\"Item\") COLLATE \"C\" = orv_fold($1) ORDER BY \"Index\" LIMIT 1",
                          {address});
    if (r.rows() == 0)
        return std::nullopt;
    return BounceInfo{r.int64(0, 0), r.int64(0, 1), r.text(0, 2)};
}

void PgListStore::countBounce(std::int64_t index, const std::string &date, long long bounces) {
    connection().exec("UPDATE mailist SET \"LastBounce\" = $2, \"Bounces\" = $3 WHERE \"Index\" = $1",
                      {pgValue(index), date, pgValue(bounces)});
}

std::optional<EntryRights> PgListStore::entryRights(std::int64_t index) {
    PgResult r = connection().exec("SELECT \"Category\", \"SendRights\" FROM mailist WHERE \"Index\" = $1",
                                   {pgValue(index)});
    if (r.rows() == 0)
        return std::nullopt;
    return EntryRights{r.text(0, 0), r.boolean(0, 1)};
}

void PgListStore::changeAddress(std::int64_t index, const std::string &address) {
    connection().exec("UPDATE mailist SET \"Item\" = $2 WHERE \"Index\" = $1", {pgValue(index), address});
    known_.clear(); // looked up from the server again
}

std::vector<PgValue> pgParams(const std::vector<SqlParam> &params) {
    std::vector<PgValue> values;
    values.reserve(params.size());
    for (const SqlParam &p : params) {
        if (const auto *i = std::get_if<std::int64_t>(&p)) {
            values.push_back(std::to_string(*i));
        } else if (const auto *d = std::get_if<double>(&p)) {
            char buf[32];
            auto end = std::to_chars(buf, buf + sizeof buf, *d).ptr; // shortest form that reads back the same
            values.push_back(std::string(buf, end));
        } else {
            values.push_back(std::get<std::string>(p));
        }
    }
    return values;
}

PgCondition pgCondition(const SqlFragment &compiled) {
    return {compiled.empty() ? std::string("TRUE") : "(" + compiled.sql + ")", pgParams(compiled.params)};
}

PgCondition pgCondition(const std::string &filter) {
    return pgCondition(compileFilter(filter, SqlDialect::PostgreSQL));
}

std::int64_t PgListStore::countEntries(const std::string &filter) {
    auto [condition, values] = pgCondition(filter);
    return connection().exec("SELECT count(*) FROM mailist WHERE " + condition, values).int64(0, 0);
}

std::vector<std::int64_t> PgListStore::entryIndexes(const std::string &filter) {
    auto [condition, values] = pgCondition(filter);
    PgResult r =
        connection().exec("SELECT \"Index\" FROM mailist WHERE " + condition + " ORDER BY \"Index\"", values);
    std::vector<std::int64_t> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(r.int64(i, 0));
    return out;
}

std::vector<std::string> PgListStore::addStatCounts(const StatCounts &counts) {
    // Alone, the day's row and its group rows commit together. Inside a caller's transaction they
    // are part of it, in a savepoint: a failing statement would otherwise end the caller's whole
    // transaction, where a failing count must undo this count only. Each group row has a savepoint
    // of its own, so a group row that fails leaves the day's count.
    PgConnection &c = connection();
    const bool own = !c.inTransaction();
    c.run(own ? "BEGIN" : "SAVEPOINT orv_count");
    std::vector<std::string> errors;
    try {
        c.exec("INSERT INTO mailstat (\"Date\", \"Subscribes\", \"Unsubscribes\", \"Bounces\", \"Total\") "
               "VALUES ($1, $2, $3, $4, coalesce($5::integer, -1)) ON CONFLICT (\"Date\") DO UPDATE SET "
               "\"Subscribes\" = coalesce(mailstat.\"Subscribes\", 0) + excluded.\"Subscribes\", "
               "\"Unsubscribes\" = coalesce(mailstat.\"Unsubscribes\", 0) + excluded.\"Unsubscribes\", "
               "\"Bounces\" = coalesce(mailstat.\"Bounces\", 0) + excluded.\"Bounces\", "
               "\"Total\" = coalesce($5::integer, mailstat.\"Total\")",
               {counts.date, pgValue(counts.subscribes), pgValue(counts.unsubscribes),
                pgValue(counts.bounces), counts.total ? pgValue(*counts.total) : PgValue()});
        for (const auto &[group, count] : counts.groups) {
            c.run("SAVEPOINT orv_group");
            try {
                c.exec("INSERT INTO mailsubs (\"Date\", \"Category\", \"Count\") VALUES ($1, $2, $3) "
                       "ON CONFLICT (\"Date\", orv_fold(\"Category\")) DO UPDATE SET "
                       "\"Count\" = coalesce(mailsubs.\"Count\", 0) + excluded.\"Count\"",
                       {counts.date, group, pgValue(count)});
                c.run("RELEASE SAVEPOINT orv_group");
            } catch (const PgError &e) {
                if (e.connectionLost())
                    throw;
                c.run("ROLLBACK TO SAVEPOINT orv_group");
                errors.push_back(e.what());
            }
        }
        c.run(own ? "COMMIT" : "RELEASE SAVEPOINT orv_count");
    } catch (...) {
        if (c.alive())
            try {
                c.run(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT orv_count; RELEASE SAVEPOINT orv_count");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
        throw;
    }
    return errors;
}

std::vector<DailyRow> PgListStore::dailyRows(const std::string &fromDate) {
    PgResult r = connection().exec(
        "SELECT \"Date\"::text, \"Subscribes\", \"Unsubscribes\", \"Bounces\", \"Notes\", "
        "\"Total\" FROM mailstat WHERE \"Date\" >= coalesce(nullif($1, '')::date, '-infinity') "
        "ORDER BY \"Date\"",
        {fromDate});
    std::vector<DailyRow> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back({r.text(i, 0), r.int64(i, 1), r.int64(i, 2), r.int64(i, 3), r.text(i, 4),
                        r.isNull(i, 5) ? -1 : r.int64(i, 5)});
    return rows;
}

std::vector<GroupDayRow> PgListStore::groupDayRows(const std::string &sql,
                                                   const std::vector<PgValue> &params) {
    PgResult r = connection().exec(sql, params);
    std::vector<GroupDayRow> rows;
    rows.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back({r.text(i, 0), r.text(i, 1), r.int64(i, 2)});
    return rows;
}

std::vector<GroupDayRow> PgListStore::groupRows() {
    // Groups in the order of the table files' index: ASCII letter case ignored, then bytes.
    return groupDayRows("SELECT \"Date\"::text, \"Category\", \"Count\" FROM mailsubs "
                        "ORDER BY \"Date\", orv_fold(\"Category\") COLLATE \"C\"");
}

} // namespace orv::listdb
