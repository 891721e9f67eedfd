// The record source's positions: a top-N query for each end, the full ordered SELECT of Index under
// the filter for the rest. For the indexed sort fields (Item, Name, Category, Bounces) SQLite walks
// the index, which holds Index already; for the others a top-N query is one pass with a small heap.
// The background build reads the list in chunks of Index values instead (see build).
#include "views/record_source.h"

#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"
#include "views/grid_sorting.h"
#include "views/sort_keys.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orv::views {

namespace {
// Each name is matched against the entry fields and replaced by the field's own name. An unknown
// name throws, so SQL built from the sort field and the columns only ever names known fields.
std::string checkedField(const std::string &name) {
    auto f = listdb::findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return f->name;
}

// The schemas the filter's SQL reads besides the entries table (the search hits).
std::vector<std::string> schemasRead(sqlite3 *db, const listdb::SqlFragment &filter) {
    std::vector<std::string> out{"mailist"};
    listdb::Statement st(db, "PRAGMA database_list");
    while (st.step()) {
        const std::string name = st.getText(1);
        if (name != "mailist" && filter.sql.find(name + ".") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

// Only Text-kind fields sort case-insensitively in SortKeys; an unknown field counts as not text.
bool sortsAsText(const std::string &field) {
    auto f = listdb::findEntryField(field);
    return f && f->kind == listdb::FieldKind::Text;
}

// The worker's build ends early: a reload or the end of the source.
struct Cancelled {};

// Calls read for each chunk of kChunkRows Index values of low .. high, upwards or downwards, until
// it returns false.
template <class F> void forEachChunk(std::int64_t low, std::int64_t high, bool downwards, F &&read) {
    // Example with a step of 100, low 1, high 250: upwards gives 1-100, 101-200, 201-250;
    // downwards gives 151-250, 51-150, 1-50. When low > high (the empty range 0..-1 from
    // indexRange), no chunk is read.
    const std::int64_t step = RecordSource::kChunkRows;
    if (downwards) {
        for (std::int64_t hi = high; hi >= low; hi -= step)
            if (!read(std::max(low, hi - step + 1), hi))
                return;
    } else {
        for (std::int64_t lo = low; lo <= high; lo += step)
            if (!read(lo, std::min(high, lo + step - 1)))
                return;
    }
}

// Half-open range [first, last). Callers keep both within v; no bounds are checked here.
template <class T> std::vector<T> slice(const std::vector<T> &v, std::int64_t first, std::int64_t last) {
    return {v.begin() + first, v.begin() + last};
}
} // namespace

std::string orderByClause(const RecordOrder &order, bool walkIndex) {
    return listdb::sqliteOrderBy({order.field, order.descending}, walkIndex);
}

std::unique_ptr<RecordSource> openRecordSource(listdb::Database &db, listdb::SqlFragment filter,
                                               RecordOrder order, std::vector<std::string> columns,
                                               std::optional<std::int64_t> knownSize) {
    // With its own read connection, the source queries SQLite directly and may build its positions
    // on a worker. Otherwise the store answers counts, edges and rows, and no worker ever runs
    // (see buildInBackground).
    if (sqlite3 *own = db.store().ownReadConnection())
        return std::make_unique<RecordSource>(own, std::move(filter), std::move(order), std::move(columns),
                                              knownSize);
    return std::make_unique<RecordSource>(db.store(), std::move(filter), std::move(order), std::move(columns),
                                          knownSize);
}

// The delegation leaves db_ null, so every query below branches on store_ before using a
// connection.
RecordSource::RecordSource(listdb::ListStore &store, listdb::SqlFragment filter, RecordOrder order,
                           std::vector<std::string> columns, std::optional<std::int64_t> knownSize)
    : RecordSource(static_cast<sqlite3 *>(nullptr), std::move(filter), std::move(order), std::move(columns),
                   knownSize) {
    store_ = &store;
}

RecordSource::RecordSource(sqlite3 *db, listdb::SqlFragment filter, RecordOrder order,
                           std::vector<std::string> columns, std::optional<std::int64_t> knownSize)
    : db_(db), filter_(std::move(filter)), order_(std::move(order)), size_(knownSize),
      gate_(std::make_shared<WorkerGate>()) {
    // An empty field means Index order; any other name is replaced by the field's own name or
    // throws.
    if (!order_.field.empty())
        order_.field = checkedField(order_.field);
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns) {
        columns_.push_back(checkedField(c));
        list += (list.empty() ? "" : ", ") + listdb::quoteIdent(columns_.back());
    }
    // rowsOf runs this statement once per wanted Index, resetting and rebinding ?1 each time.
    select_ = "SELECT " + list + " FROM mailist WHERE \"Index\" = ?1";
}

RecordSource::~RecordSource() {
    stopWorker();
}

// Parameters are numbered after the filter's. Example: with 2 filter parameters, ranged and
// limited gives BETWEEN ?3 AND ?4 LIMIT ?5, and limited alone gives LIMIT ?3. readIndexes binds in
// the same order.
std::string RecordSource::indexQuery(bool reversed, bool limited, bool ranged) const {
    std::string sql = "SELECT \"Index\" FROM mailist";
    const int next = static_cast<int>(filter_.params.size()) + 1;
    std::string where = filter_.empty() ? std::string() : "(" + filter_.sql + ")";
    if (ranged)
        where += (where.empty() ? "" : " AND ") + std::string("\"Index\" BETWEEN ?") + std::to_string(next) +
                 " AND ?" + std::to_string(next + 1);
    if (!where.empty())
        sql += " WHERE " + where;
    // The reverse of "key, Index" in one direction is both in the other: NULLs move to the far end.
    sql += orderByClause({order_.field, order_.descending != reversed}, filter_.empty());
    if (limited)
        sql += " LIMIT ?" + std::to_string(next + (ranged ? 2 : 0));
    return sql;
}

// A range with first > second binds nothing, and a limit of 0 or less binds no LIMIT. A set
// cancellation flag ends the loop early with the rows read so far.
std::vector<std::int64_t> RecordSource::readIndexes(sqlite3 *db, const std::string &sql, int limit,
                                                    std::pair<std::int64_t, std::int64_t> range) const {
    std::vector<std::int64_t> out;
    listdb::Statement st(db, sql);
    listdb::bindParams(st, filter_.params);
    int next = static_cast<int>(filter_.params.size()) + 1;
    if (range.first <= range.second) {
        st.bind(next++, range.first);
        st.bind(next++, range.second);
    }
    if (limit > 0) {
        st.bind(next, limit);
        out.reserve(static_cast<size_t>(limit));
    }
    while (st.step()) {
        if (cancelled_.load(std::memory_order_relaxed))
            break;
        out.push_back(st.getInt64(0));
    }
    return out;
}

// With a sort field, a filter or an unindexed field makes the engine visit every passing row to
// find either end. Index order never needs that pass.
bool RecordSource::needsPass() const {
    return !order_.field.empty() && (!filter_.empty() || !hasIndex(order_.field));
}

RecordSource::EdgePlan RecordSource::edgePlan() {
    // The order needs a pass over every passing row unless it walks an index: that pass is split in
    // two halves by Index, the upper one read on a second connection, when the table is large.
    EdgePlan plan;
    plan.split = needsPass();
    if (plan.split) {
        plan.low = listdb::queryInt(db_, "SELECT min(\"Index\") FROM mailist").value_or(0);
        plan.high = listdb::queryInt(db_, "SELECT max(\"Index\") FROM mailist").value_or(0);
        // The split depends on the span of Index values, not on the row count. An empty table
        // gives 0..0 and is never split.
        plan.split = plan.high - plan.low >= kSplitRows;
    }
    return plan;
}

std::vector<std::int64_t> RecordSource::readEdge(sqlite3 *db, sqlite3 *second, const EdgePlan &plan,
                                                 bool reversed) const {
    // Without a split, or when the second connection did not open, one top-N query serves the
    // whole table.
    if (!plan.split || !second)
        return readIndexes(db, indexQuery(reversed, true, false), kEdgeRows);
    // Example: low 1, high 100 gives middle 50, so this thread reads 1..50 and the other 51..100,
    // each keeping its own top kEdgeRows. Together the two halves hold the overall top kEdgeRows.
    const std::int64_t middle = plan.low + (plan.high - plan.low) / 2;
    const std::string sql = indexQuery(reversed, true, true);
    std::vector<std::int64_t> upper;
    bool upperFailed = false;
    std::thread half([&] {
        try {
            upper = readIndexes(second, sql, kEdgeRows, {middle + 1, plan.high});
        } catch (const listdb::SqlError &) {
            // A SqlError in the upper half is not fatal: that half is read again on the main
            // connection after the join.
            upperFailed = true;
        }
    });
    std::vector<std::int64_t> lower;
    try {
        lower = readIndexes(db, sql, kEdgeRows, {plan.low, middle});
    } catch (...) {
        // The thread is joined before rethrowing: it captures these locals by reference, and
        // destroying a joinable std::thread terminates the program.
        half.join();
        throw;
    }
    half.join();
    if (upperFailed)
        upper = readIndexes(db, sql, kEdgeRows, {middle + 1, plan.high});
    // The engine orders the candidates (at most twice kEdgeRows rows, found by Index) as it would
    // have ordered the whole: the same collation, NULL placement and ties.
    std::string list = "[";
    // The candidates go in as a JSON array read by json_each, so one bound parameter carries any
    // number of Index values.
    for (const auto *part : {&lower, &upper})
        for (std::int64_t index : *part)
            list += (list.size() > 1 ? "," : "") + std::to_string(index);
    list += "]";
    listdb::Statement st(
        db, "SELECT \"Index\" FROM mailist WHERE \"Index\" IN (SELECT value FROM json_each(?1))" +
                orderByClause({order_.field, order_.descending != reversed}, false) + " LIMIT ?2");
    st.bind(1, list);
    st.bind(2, kEdgeRows);
    std::vector<std::int64_t> out;
    while (st.step())
        out.push_back(st.getInt64(0));
    return out;
}

// Once built, the size is the position map's length. Before that it is knownSize, or else a count
// made once and kept until reload.
std::int64_t RecordSource::size() {
    if (built_)
        return static_cast<std::int64_t>(map_.size());
    if (!size_ && store_) {
        size_ = store_->countWhere(filter_);
    } else if (!size_) {
        listdb::Statement st(db_, "SELECT count(*) FROM mailist" +
                                      (filter_.empty() ? std::string() : " WHERE " + filter_.sql));
        listdb::bindParams(st, filter_.params);
        size_ = st.step() ? st.getInt64(0) : 0;
    }
    return *size_;
}

void RecordSource::readHead() {
    if (head_)
        return;
    if (store_) {
        head_ = store_->orderedIndexes(filter_, {order_.field, order_.descending}, false, kEdgeRows);
    } else {
        const EdgePlan plan = edgePlan();
        listdb::Connection second(plan.split ? listdb::openSideReader(db_, schemasRead(db_, filter_))
                                             : nullptr);
        head_ = readEdge(db_, second, plan, false);
    }
    // A head shorter than kEdgeRows holds every passing row. The map is taken from it and any
    // worker is stopped, since its build is no longer needed.
    if (static_cast<int>(head_->size()) < kEdgeRows && !built_) {
        // A short list is whole in its head: every position is known.
        stopWorker();
        map_ = *head_;
        built_ = true;
    }
}

void RecordSource::readTail() {
    if (tail_)
        return;
    // While a worker runs unheld it reads the tail first, so the wait ends at its tail or at its
    // end. A worker that ends without a tail falls through to a read here.
    if (worker_.joinable() && !held()) {
        // The worker reads the last rows first: wait for them rather than race it for the cores.
        std::unique_lock<std::mutex> lock(gate_->mutex);
        gate_->signal.wait(lock, [this] { return workerTail_ || workerDone_.load(); });
        if (workerTail_) {
            tail_ = std::move(workerTail_);
            workerTail_.reset();
            return;
        }
    }
    if (store_) {
        tail_ = store_->orderedIndexes(filter_, {order_.field, order_.descending}, true, kEdgeRows);
    } else {
        const EdgePlan plan = edgePlan();
        listdb::Connection second(plan.split ? listdb::openSideReader(db_, schemasRead(db_, filter_))
                                             : nullptr);
        tail_ = readEdge(db_, second, plan, true);
    }
    // The edge queries return the last rows last-first; reversing puts tail_ in display order,
    // ending at position size()-1.
    std::reverse(tail_->begin(), tail_->end());
}

bool RecordSource::held() {
    const std::lock_guard<std::mutex> lock(gate_->mutex);
    return gate_->holds > 0;
}

void RecordSource::adoptWorker(bool wait) {
    // Without wait, a worker still running is left alone.
    if (!worker_.joinable() || (!wait && !workerDone_.load(std::memory_order_acquire)))
        return;
    // A held worker waits in onList until every hold ends, so joining it under a hold would never
    // return; it is stopped instead.
    if (!workerDone_.load(std::memory_order_acquire) && held()) {
        stopWorker(); // a held worker cannot finish: the positions are read here instead
        return;
    }
    worker_.join();
    side_.reset();
    if (workerTail_ && !tail_)
        tail_ = std::move(workerTail_);
    workerTail_.reset();
    // The worker's positions are taken only when it succeeded and nothing built the map first;
    // published_ is dropped either way.
    if (!workerFailed_ && !built_) {
        map_ = std::move(published_);
        built_ = true;
    }
    published_.clear();
}

void RecordSource::stopWorker() {
    if (worker_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(gate_->mutex);
            // The flag is set under the mutex so a worker waiting in onList sees it when notified.
            // The interrupt then cuts short a statement running on side_.
            cancelled_ = true;
        }
        gate_->signal.notify_all();
        sqlite3_interrupt(side_);
        worker_.join();
    }
    // Everything is reset so a later buildInBackground starts from nothing.
    side_.reset();
    workerTail_.reset();
    published_.clear();
    workerFailed_ = false;
    workerDone_ = false;
    cancelled_ = false;
}

void RecordSource::ensurePositions() {
    adoptWorker(true);
    if (built_)
        return;
    // When the worker left no positions, they are read here on the calling thread in one full
    // ordered query, with no limit.
    map_ = store_ ? store_->orderedIndexes(filter_, {order_.field, order_.descending}, false, 0)
                  : readIndexes(db_, indexQuery(false, false, false), 0);
    built_ = true;
}

void RecordSource::completePositions() {
    ensurePositions();
}

bool RecordSource::positionsReady() {
    adoptWorker(false);
    return built_;
}

// --- the background build -------------------------------------------------------------------------

RecordSource::Hold::Hold(RecordSource *source) : gate_(source ? source->gate_ : nullptr) {
    // A null source gives a hold that does nothing.
    if (!gate_)
        return;
    std::unique_lock<std::mutex> lock(gate_->mutex);
    // Counting the hold first stops onList from starting another statement while the running one
    // is cut short.
    ++gate_->holds;
    // A statement that runs is cut short (the interrupt may land before it starts: then again).
    while (gate_->onList) {
        sqlite3_interrupt(source->side_);
        gate_->signal.wait_for(lock, std::chrono::milliseconds(1));
    }
}

RecordSource::Hold::~Hold() {
    if (!gate_)
        return;
    {
        const std::lock_guard<std::mutex> lock(gate_->mutex);
        --gate_->holds;
    }
    // The notify wakes a worker waiting in onList for the holds to end.
    gate_->signal.notify_all();
}

int RecordSource::heldStatements() {
    const std::lock_guard<std::mutex> lock(gate_->mutex);
    return gate_->heldStatements;
}

// Runs one statement of the worker on the list outside any hold; one cut short by a hold runs again
// when the hold ends.
template <class F> auto RecordSource::onList(F &&read) {
    // Each turn waits until no hold remains, throws Cancelled once stopped, and marks onList so a
    // Hold knows to interrupt. SQLITE_INTERRUPT without cancellation means a hold cut the
    // statement short, so the loop runs it again. Any other error clears the flag and is rethrown.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(gate_->mutex);
            if (gate_->holds > 0)
                ++gate_->heldStatements;
            gate_->signal.wait(lock, [this] { return gate_->holds == 0 || cancelled_; });
            if (cancelled_)
                throw Cancelled{};
            gate_->onList = true;
        }
        auto off = [this](bool cutShort) {
            {
                const std::lock_guard<std::mutex> lock(gate_->mutex);
                gate_->onList = false;
                if (cutShort)
                    ++gate_->heldStatements;
            }
            gate_->signal.notify_all();
        };
        try {
            auto result = read();
            off(false);
            return result;
        } catch (const listdb::SqlError &e) {
            // An interrupt while cancelled is rethrown, so it reaches the worker's catch and the
            // build ends.
            const bool byHold = e.primaryCode() == SQLITE_INTERRUPT && !cancelled_;
            off(byHold);
            if (!byHold)
                throw;
        } catch (...) {
            off(false);
            throw;
        }
    }
}

void RecordSource::publish(std::vector<std::int64_t> &&positions) {
    const std::lock_guard<std::mutex> lock(gate_->mutex);
    // Cancelled is thrown here so nothing more is added once a stop was asked.
    if (cancelled_)
        throw Cancelled{};
    // published_ grows under the mutex, because knownIndexesAt and knownPositionOf read it from
    // the front end's thread while the worker appends.
    if (published_.empty())
        published_ = std::move(positions);
    else
        published_.insert(published_.end(), positions.begin(), positions.end());
}

void RecordSource::build(bool needTail, const std::function<void()> &onProgress) {
    if (order_.field.empty())
        readInIndexOrder(needTail, onProgress);
    else
        readBySortKeys(needTail, onProgress);
}

void RecordSource::publishTail(std::vector<std::int64_t> &&lastFirst) {
    // The worker hands over its tail last-first. Reversed, it is in display order before it wakes
    // readTail's wait.
    std::reverse(lastFirst.begin(), lastFirst.end());
    {
        const std::lock_guard<std::mutex> lock(gate_->mutex);
        if (cancelled_)
            throw Cancelled{};
        workerTail_ = std::move(lastFirst);
    }
    gate_->signal.notify_all();
}

std::pair<std::int64_t, std::int64_t> RecordSource::indexRange() {
    // An empty table gives 0 and -1, so forEachChunk reads no chunk.
    return onList([this] {
        return std::pair<std::int64_t, std::int64_t>(
            listdb::queryInt(side_, "SELECT min(\"Index\") FROM mailist").value_or(0),
            listdb::queryInt(side_, "SELECT max(\"Index\") FROM mailist").value_or(-1));
    });
}

// The primary order: each chunk of Index values in order is a run of positions from the top.
void RecordSource::readInIndexOrder(bool needTail, const std::function<void()> &onProgress) {
    const auto [low, high] = indexRange();
    if (needTail) {
        // From the far end until the last rows are there.
        const std::string sql = indexQuery(true, false, true);
        std::vector<std::int64_t> tail;
        // For an ascending order the chunks are read from the highest Index down, with the
        // reversed query. Collection stops once kEdgeRows rows are in; the last chunk may
        // overshoot and is trimmed.
        forEachChunk(low, high, !order_.descending, [&](std::int64_t lo, std::int64_t hi) {
            auto part = onList([&] { return readIndexes(side_, sql, 0, {lo, hi}); });
            tail.insert(tail.end(), part.begin(), part.end());
            return tail.size() < static_cast<size_t>(kEdgeRows);
        });
        if (tail.size() > static_cast<size_t>(kEdgeRows))
            tail.resize(kEdgeRows);
        publishTail(std::move(tail));
        onProgress();
    }
    const std::string sql = indexQuery(false, false, true);
    // Chunks are read in display order: upwards when ascending, downwards when descending. Each
    // chunk's rows follow every earlier one, so published_ is always a prefix of the positions
    // from 0.
    forEachChunk(low, high, order_.descending, [&](std::int64_t lo, std::int64_t hi) {
        auto part = onList([&] { return readIndexes(side_, sql, 0, {lo, hi}); });
        // A chunk with no passing rows publishes nothing and reports no progress.
        if (!part.empty()) {
            publish(std::move(part));
            onProgress();
        }
        return true;
    });
}

// Adds the rows of sql (the Index and the sort field, bound to a chunk of Index values, and a limit
// when limit) to keys, chunk by chunk; after calls after each chunk.
void RecordSource::readKeys(SortKeys &keys, const std::string &sql, int limit,
                            const std::function<void()> &after) {
    const auto [low, high] = indexRange();
    const int next = static_cast<int>(filter_.params.size()) + 1;
    // Chunks are always read upwards here, because the order is settled in memory afterwards.
    forEachChunk(low, high, false, [&](std::int64_t lo, std::int64_t hi) {
        const SortKeys::Mark mark = keys.mark();
        onList([&] {
            keys.rollback(mark); // a chunk cut short is read again whole
            listdb::Statement st(side_, sql);
            listdb::bindParams(st, filter_.params);
            st.bind(next, lo);
            st.bind(next + 1, hi);
            if (limit > 0)
                st.bind(next + 2, limit);
            while (st.step()) {
                // Cancellation is checked on each row, so a stop does not wait for a large chunk
                // to finish.
                if (cancelled_.load(std::memory_order_relaxed))
                    throw Cancelled{};
                keys.add(st.raw());
            }
            return true;
        });
        if (after)
            after();
        return true;
    });
}

// A field's order: the Index and the field of every passing entry, a chunk of Index values at a
// time, ordered in memory as the engine would order them (the engine's own sort would hold the
// list's read lock for its whole pass). The last rows come first: from the field's index, or from
// the engine's last rows of each chunk.
void RecordSource::readBySortKeys(bool needTail, const std::function<void()> &onProgress) {
    const bool nocase = sortsAsText(order_.field);
    const int next = static_cast<int>(filter_.params.size()) + 1;
    const std::string select = "SELECT \"Index\", " + listdb::quoteIdent(order_.field) +
                               " FROM mailist WHERE " +
                               (filter_.empty() ? "" : "(" + filter_.sql + ") AND ") + "\"Index\" BETWEEN ?" +
                               std::to_string(next) + " AND ?" + std::to_string(next + 1);
    // An indexed field with no filter gives its last rows from one top-N query. Otherwise each
    // chunk's last kEdgeRows are taken with the order turned round and a LIMIT, and then merged in
    // memory.
    if (needTail && !needsPass()) {
        publishTail(onList([this] { return readIndexes(side_, indexQuery(true, true, false), kEdgeRows); }));
        onProgress();
    } else if (needTail) {
        SortKeys last(nocase);
        readKeys(last,
                 select + orderByClause({order_.field, !order_.descending}, false) + " LIMIT ?" +
                     std::to_string(next + 2),
                 kEdgeRows, [&] {
                     // Pruning to kEdgeRows once 4×kEdgeRows are held bounds the memory. Each
                     // prune keeps the last rows by the same order, so the overall last rows
                     // survive.
                     if (last.size() >= 4 * static_cast<size_t>(kEdgeRows))
                         last.keepLast(kEdgeRows, order_.descending);
                 });
        publishTail(last.last(kEdgeRows, order_.descending));
        onProgress();
    }
    SortKeys keys(nocase);
    if (size_)
        keys.reserve(static_cast<size_t>(*size_));
    readKeys(keys, select, 0, nullptr);
    // This path publishes every position at once at its end. Before that, only the head and the
    // tail are known.
    publish(keys.ordered(order_.descending));
}

void RecordSource::buildInBackground(std::function<void()> onProgress) {
    // Nothing to do when the positions are built or a worker already runs.
    if (positionsReady() || worker_.joinable())
        return;
    readHead(); // a short list is known from its head
    // A store-backed source, or a list whole in its head, needs no worker.
    if (built_ || store_)
        return;
    side_.reset(listdb::openSideReader(db_, schemasRead(db_, filter_)));
    // When no side reader opens, no worker starts; ensurePositions reads the positions on demand.
    if (!side_)
        return;
    // This may run the count query here, on the front end's thread, before the worker starts.
    published_.reserve(static_cast<size_t>(size()));
    worker_ = std::thread([this, needTail = !tail_, onProgress = std::move(onProgress)] {
        const std::function<void()> progress = [&] {
            if (onProgress)
                onProgress();
        };
        bool failed = false;
        try {
            build(needTail, progress);
        } catch (const Cancelled &) {
            failed = true;
        } catch (const std::exception &) {
            failed = true; // the table busy, or no memory: built on the front end's thread when needed
        }
        {
            const std::lock_guard<std::mutex> lock(gate_->mutex);
            // A stop asked after build returned still counts as a failure, so adoptWorker does not
            // take a partial result.
            workerFailed_ = failed || cancelled_;
            failed = workerFailed_;
            workerDone_.store(true, std::memory_order_release);
        }
        gate_->signal.notify_all();
        // The last progress call comes only after a successful build, once workerDone_ is visible.
        if (!failed)
            progress();
    });
}

void RecordSource::reload() {
    // The filter, order and columns stay; every read result is forgotten and read again on demand.
    stopWorker();
    size_.reset();
    head_.reset();
    tail_.reset();
    map_.clear();
    built_ = false;
}

// --- positions and rows ----------------------------------------------------------------------------

std::optional<std::vector<std::int64_t>> RecordSource::knownIndexesAt(std::int64_t first, std::int64_t last) {
    // Nothing is read from the list here except possibly the count. The sources are tried in turn:
    // the built map, the head, the tail (taking the worker's under the lock), then the published
    // prefix. nullopt when none covers the range.
    adoptWorker(false);
    const std::int64_t n = size();
    if (built_) {
        // last is clipped to the map's length, and a first at or past it gives an empty list.
        last = std::min<std::int64_t>(last, static_cast<std::int64_t>(map_.size()));
        return first < last ? slice(map_, first, last) : std::vector<std::int64_t>();
    }
    if (head_ && last <= static_cast<std::int64_t>(head_->size()))
        return slice(*head_, first, last);
    const std::lock_guard<std::mutex> lock(gate_->mutex);
    if (workerTail_ && !tail_) {
        tail_ = std::move(workerTail_);
        workerTail_.reset();
    }
    if (tail_) {
        // Example: n 1000 with a 100-row tail gives start 900, so positions 950..960 are tail
        // entries 50..60.
        const std::int64_t start = n - static_cast<std::int64_t>(tail_->size());
        if (first >= start)
            return slice(*tail_, first - start, last - start);
    }
    if (last <= static_cast<std::int64_t>(published_.size()))
        return slice(published_, first, last);
    return std::nullopt;
}

std::vector<std::int64_t> RecordSource::indexesAt(std::int64_t first, std::int64_t last) {
    if (auto known = knownIndexesAt(first, last))
        return *known;
    // Fallbacks: a range ending within the first kEdgeRows reads the head, and one starting within
    // the last kEdgeRows reads the tail. Anything else builds every position on this thread.
    if (!built_) {
        const std::int64_t n = size();
        if (last <= kEdgeRows) {
            readHead();
            // readHead may have built the map from a short list; then the code falls through to
            // the map.
            if (!built_ && last <= static_cast<std::int64_t>(head_->size()))
                return slice(*head_, first, last);
        } else if (first >= n - kEdgeRows) {
            readTail();
            const std::int64_t start = n - static_cast<std::int64_t>(tail_->size());
            if (first >= start)
                return slice(*tail_, first - start, last - start);
        }
    }
    ensurePositions();
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(map_.size()));
    if (first >= last)
        return {};
    return slice(map_, first, last);
}

std::optional<std::int64_t> RecordSource::indexAt(std::int64_t position) {
    // Out-of-range positions give nullopt without any read; an empty result (a map shorter than
    // size) also does.
    if (position < 0 || position >= size())
        return std::nullopt;
    auto at = indexesAt(position, position + 1);
    if (at.empty())
        return std::nullopt;
    return at.front();
}

std::optional<std::int64_t> RecordSource::knownPositionOf(std::int64_t index) {
    // On a store-backed source, an Index missing from the head makes all positions be built before
    // the search.
    if (store_ && !built_) {
        if (head_ && std::find(head_->begin(), head_->end(), index) == head_->end())
            ensurePositions();
    }
    auto find = [index](const std::vector<std::int64_t> &in) -> std::optional<std::int64_t> {
        auto it = std::find(in.begin(), in.end(), index);
        return it == in.end() ? std::nullopt : std::optional<std::int64_t>(it - in.begin());
    };
    // positionsReady takes over a finished worker's map first.
    if (positionsReady())
        return find(map_);
    if (head_)
        if (auto at = find(*head_))
            return at;
    const std::int64_t n = size();
    if (tail_)
        if (auto at = find(*tail_))
            return n - static_cast<std::int64_t>(tail_->size()) + *at;
    const std::lock_guard<std::mutex> lock(gate_->mutex);
    // Under the lock, because the worker may be appending to published_.
    return find(published_);
}

// When the Index is not yet known, all positions are built and the search runs again. It is still
// nullopt when the Index does not pass the filter.
std::optional<std::int64_t> RecordSource::positionOf(std::int64_t index) {
    if (auto at = knownPositionOf(index))
        return at;
    ensurePositions();
    return knownPositionOf(index);
}

std::vector<RecordRow> RecordSource::rowsOf(const std::vector<std::int64_t> &indexes) {
    if (store_)
        return store_->entriesByIndex(indexes, columns_);
    std::vector<RecordRow> out;
    out.reserve(indexes.size());
    listdb::Statement st(db_, select_);
    const int cols = static_cast<int>(columns_.size());
    for (std::int64_t index : indexes) {
        st.reset();
        st.bind(1, index);
        // An Index with no entry is skipped, so the result can be shorter than indexes. Each value
        // is optional text, and a NULL column stays empty.
        if (!st.step())
            continue;
        RecordRow row;
        row.index = index;
        row.values.reserve(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
            row.values.push_back(st.getOptText(c));
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<RecordRow> RecordSource::window(std::int64_t first, int count) {
    const std::int64_t n = size();
    // The window is clipped to the list. Example: n 10, first 8, count 5 reads positions 8 and 9.
    if (first < 0 || count <= 0 || first >= n)
        return {};
    return rowsOf(indexesAt(first, std::min<std::int64_t>(n, first + count)));
}

std::optional<std::vector<RecordRow>> RecordSource::knownWindow(std::int64_t first, int count) {
    // A store-backed source has no worker, so this reads positions like window does and never
    // returns nullopt.
    if (store_) // no worker builds the positions: they are read here when needed
        return window(first, count);
    const std::int64_t n = size();
    if (first < 0 || count <= 0 || first >= n)
        return std::vector<RecordRow>();
    auto indexes = knownIndexesAt(first, std::min<std::int64_t>(n, first + count));
    // nullopt while the positions are not yet known: the caller can ask again after progress,
    // without blocking on the list here.
    if (!indexes)
        return std::nullopt;
    return rowsOf(*indexes);
}

} // namespace orv::views
