// The record source's positions: a top-N query for each end, the full ordered SELECT of Index under
// the filter for the rest. For the indexed sort fields (Item, Name, Category, Bounces) SQLite walks
// the index, which holds Index already; for the others a top-N query is one pass with a small heap.
#include "views/record_source.h"

#include "listdb/database.h"
#include "listdb/schema.h"
#include "listdb/sql.h"
#include "views/grid_sorting.h"

#include <algorithm>
#include <stdexcept>

namespace orv::views {

namespace {
std::string checkedField(const std::string &name) {
    auto f = listdb::findEntryField(name);
    if (!f)
        throw std::invalid_argument("Unknown field " + name);
    return f->name;
}

void bindFilter(listdb::Statement &st, const listdb::SqlFragment &filter) {
    int pos = 0;
    for (const auto &p : filter.params)
        std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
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
} // namespace

std::string orderByClause(const RecordOrder &order, bool walkIndex) {
    const char *dir = order.descending ? " DESC" : "";
    if (order.field.empty())
        return std::string(" ORDER BY \"Index\"") + dir;
    auto f = listdb::findEntryField(order.field);
    if (!f)
        throw std::invalid_argument("Unknown field " + order.field);
    std::string key = (walkIndex ? "" : "+") + listdb::quoteIdent(f->name);
    if (f->kind == listdb::FieldKind::Text)
        key += " COLLATE NOCASE";
    return " ORDER BY " + key + dir + ", \"Index\"" + dir;
}

RecordSource::RecordSource(sqlite3 *db, listdb::SqlFragment filter, RecordOrder order,
                           std::vector<std::string> columns, std::optional<std::int64_t> knownSize)
    : db_(db), filter_(std::move(filter)), order_(std::move(order)), size_(knownSize) {
    if (!order_.field.empty())
        order_.field = checkedField(order_.field);
    if (columns.empty())
        throw std::invalid_argument("No fields chosen");
    std::string list;
    for (const auto &c : columns) {
        columns_.push_back(checkedField(c));
        list += (list.empty() ? "" : ", ") + listdb::quoteIdent(columns_.back());
    }
    select_ = "SELECT " + list + " FROM mailist WHERE \"Index\" = ?1";
}

RecordSource::~RecordSource() {
    stopWorker();
}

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

std::vector<std::int64_t> RecordSource::readIndexes(sqlite3 *db, const std::string &sql, int limit,
                                                    std::pair<std::int64_t, std::int64_t> range) const {
    std::vector<std::int64_t> out;
    listdb::Statement st(db, sql);
    bindFilter(st, filter_);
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

RecordSource::EdgePlan RecordSource::edgePlan() {
    // The order needs a pass over every passing row unless it walks an index: that pass is split in
    // two halves by Index, the upper one read on a second connection, when the table is large.
    EdgePlan plan;
    plan.split = !order_.field.empty() && (!filter_.empty() || !hasIndex(order_.field));
    if (plan.split) {
        plan.low = listdb::queryInt(db_, "SELECT min(\"Index\") FROM mailist").value_or(0);
        plan.high = listdb::queryInt(db_, "SELECT max(\"Index\") FROM mailist").value_or(0);
        plan.split = plan.high - plan.low >= kSplitRows;
    }
    return plan;
}

std::vector<std::int64_t> RecordSource::readEdge(sqlite3 *db, sqlite3 *second, const EdgePlan &plan,
                                                 bool reversed) const {
    if (!plan.split || !second)
        return readIndexes(db, indexQuery(reversed, true, false), kEdgeRows);
    const std::int64_t middle = plan.low + (plan.high - plan.low) / 2;
    const std::string sql = indexQuery(reversed, true, true);
    std::vector<std::int64_t> upper;
    bool upperFailed = false;
    std::thread half([&] {
        try {
            upper = readIndexes(second, sql, kEdgeRows, {middle + 1, plan.high});
        } catch (const listdb::SqlError &) {
            upperFailed = true;
        }
    });
    std::vector<std::int64_t> lower;
    try {
        lower = readIndexes(db, sql, kEdgeRows, {plan.low, middle});
    } catch (...) {
        half.join();
        throw;
    }
    half.join();
    if (upperFailed)
        upper = readIndexes(db, sql, kEdgeRows, {middle + 1, plan.high});
    // The engine orders the candidates (at most twice kEdgeRows rows, found by Index) as it would
    // have ordered the whole: the same collation, NULL placement and ties.
    std::string list = "[";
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

std::int64_t RecordSource::size() {
    if (built_)
        return static_cast<std::int64_t>(map_.size());
    if (!size_) {
        listdb::Statement st(db_, "SELECT count(*) FROM mailist" +
                                      (filter_.empty() ? std::string() : " WHERE " + filter_.sql));
        bindFilter(st, filter_);
        size_ = st.step() ? st.getInt64(0) : 0;
    }
    return *size_;
}

void RecordSource::readHead() {
    if (head_)
        return;
    const EdgePlan plan = edgePlan();
    listdb::Connection second(plan.split ? listdb::openSideReader(db_, schemasRead(db_, filter_)) : nullptr);
    head_ = readEdge(db_, second, plan, false);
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
    if (worker_.joinable()) {
        // The worker reads the last rows first: wait for them rather than race it for the cores.
        std::unique_lock<std::mutex> lock(workerMutex_);
        workerSignal_.wait(lock, [this] { return workerTail_ || workerDone_.load(); });
        if (workerTail_) {
            tail_ = std::move(workerTail_);
            workerTail_.reset();
            return;
        }
    }
    const EdgePlan plan = edgePlan();
    listdb::Connection second(plan.split ? listdb::openSideReader(db_, schemasRead(db_, filter_)) : nullptr);
    tail_ = readEdge(db_, second, plan, true);
    std::reverse(tail_->begin(), tail_->end());
}

void RecordSource::adoptWorker(bool wait) {
    if (!worker_.joinable() || (!wait && !workerDone_.load(std::memory_order_acquire)))
        return;
    worker_.join();
    listdb::closeConnection(side_);
    listdb::closeConnection(side2_);
    side_ = side2_ = nullptr;
    if (workerTail_ && !tail_)
        tail_ = std::move(workerTail_);
    workerTail_.reset();
    if (!workerFailed_ && !built_) {
        map_ = std::move(workerMap_);
        built_ = true;
    }
    workerMap_.clear();
}

void RecordSource::stopWorker() {
    if (worker_.joinable()) {
        cancelled_ = true;
        for (sqlite3 *side : {side_, side2_})
            if (side)
                sqlite3_interrupt(side);
        worker_.join();
    }
    listdb::closeConnection(side_);
    listdb::closeConnection(side2_);
    side_ = side2_ = nullptr;
    workerTail_.reset();
    workerMap_.clear();
    workerFailed_ = false;
    workerDone_ = false;
    cancelled_ = false;
}

void RecordSource::ensurePositions() {
    adoptWorker(true);
    if (built_)
        return;
    map_ = readIndexes(db_, indexQuery(false, false, false), 0);
    built_ = true;
}

bool RecordSource::positionsReady() {
    adoptWorker(false);
    return built_;
}

void RecordSource::buildInBackground(std::function<void()> onReady) {
    if (positionsReady() || worker_.joinable())
        return;
    readHead(); // a short list is known from its head
    if (built_)
        return;
    const std::vector<std::string> schemas = schemasRead(db_, filter_);
    side_ = listdb::openSideReader(db_, schemas);
    if (!side_)
        return;
    const EdgePlan plan = edgePlan();
    if (plan.split)
        side2_ = listdb::openSideReader(db_, schemas);
    worker_ = std::thread(
        [this, plan, needTail = !tail_, sql = indexQuery(false, false, false), onReady = std::move(onReady)] {
            try {
                // The last rows first (a jump to the end is the likely next request), then every row.
                if (needTail) {
                    auto tail = readEdge(side_, side2_, plan, true);
                    std::reverse(tail.begin(), tail.end());
                    const std::lock_guard<std::mutex> lock(workerMutex_);
                    if (!cancelled_)
                        workerTail_ = std::move(tail);
                }
                workerSignal_.notify_all();
                workerMap_ = readIndexes(side_, sql, 0);
            } catch (const listdb::SqlError &) {
                workerFailed_ = true; // interrupted, or the table busy: built on this thread when needed
            }
            workerFailed_ = workerFailed_ || cancelled_;
            const bool ready = !workerFailed_;
            {
                const std::lock_guard<std::mutex> lock(workerMutex_);
                workerDone_.store(true, std::memory_order_release);
            }
            workerSignal_.notify_all();
            if (ready && onReady)
                onReady();
        });
}

void RecordSource::reload() {
    stopWorker();
    size_.reset();
    head_.reset();
    tail_.reset();
    map_.clear();
    built_ = false;
}

std::vector<std::int64_t> RecordSource::indexesAt(std::int64_t first, std::int64_t last) {
    adoptWorker(false);
    if (!built_) {
        const std::int64_t n = size();
        if (last <= kEdgeRows) {
            readHead();
            if (!built_ && last <= static_cast<std::int64_t>(head_->size()))
                return {head_->begin() + first, head_->begin() + last};
        } else if (first >= n - kEdgeRows) {
            readTail();
            const std::int64_t start = n - static_cast<std::int64_t>(tail_->size());
            if (first >= start)
                return {tail_->begin() + (first - start), tail_->begin() + (last - start)};
        }
    }
    ensurePositions();
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(map_.size()));
    if (first >= last)
        return {};
    return {map_.begin() + first, map_.begin() + last};
}

std::optional<std::int64_t> RecordSource::indexAt(std::int64_t position) {
    if (position < 0 || position >= size())
        return std::nullopt;
    auto at = indexesAt(position, position + 1);
    if (at.empty())
        return std::nullopt;
    return at.front();
}

std::optional<std::int64_t> RecordSource::knownPositionOf(std::int64_t index) {
    if (positionsReady()) {
        auto it = std::find(map_.begin(), map_.end(), index);
        if (it == map_.end())
            return std::nullopt;
        return it - map_.begin();
    }
    if (head_)
        if (auto it = std::find(head_->begin(), head_->end(), index); it != head_->end())
            return it - head_->begin();
    if (tail_)
        if (auto it = std::find(tail_->begin(), tail_->end(), index); it != tail_->end())
            return size() - static_cast<std::int64_t>(tail_->end() - it);
    return std::nullopt;
}

std::optional<std::int64_t> RecordSource::positionOf(std::int64_t index) {
    if (auto at = knownPositionOf(index))
        return at;
    ensurePositions();
    return knownPositionOf(index);
}

std::vector<RecordRow> RecordSource::window(std::int64_t first, int count) {
    std::vector<RecordRow> out;
    const std::int64_t n = size();
    if (first < 0 || count <= 0 || first >= n)
        return out;
    const std::vector<std::int64_t> indexes = indexesAt(first, std::min<std::int64_t>(n, first + count));
    out.reserve(indexes.size());
    listdb::Statement st(db_, select_);
    const int cols = static_cast<int>(columns_.size());
    for (std::int64_t index : indexes) {
        st.reset();
        st.bind(1, index);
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

} // namespace orv::views
