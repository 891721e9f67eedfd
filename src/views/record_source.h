// The grid's record source: any window of rows by position under the view's filter and sort, without
// loading the list. The first and last rows come from two top-N queries (one pass each, no full
// ordering), so a new order paints at once; the position of every row (the Index of each passing
// entry in order, 8 bytes a row) is built when first needed, or ahead on a side connection that
// reads the list a chunk at a time, so a write waits for one chunk at most, never for the build.
#pragma once

#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/list_store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace orv::views {

class SortKeys;

// The order of the rows: a field ascending or descending, ties by Index in the same direction;
// an empty field is the table's primary order (Index).
struct RecordOrder {
    std::string field;
    bool descending = false;
};

// The entry's Index and the chosen fields (nullopt for NULL).
using RecordRow = listdb::EntryValues;

// The worker's turn on the list: holds alive, whether it runs a statement there, and the mutex and
// signal that guard what it hands over.
struct WorkerGate {
    std::mutex mutex;
    std::condition_variable signal;
    int holds = 0;
    bool onList = false;
    int heldStatements = 0; // statements cut short or delayed by a hold
};

// Threads: the source belongs to the thread that made it (the front end's), which alone uses the
// program's connection. The background build runs on one worker thread with its own side
// connections; it hands over what it reads under a mutex and never touches the program's
// connection. A hold (holdWorker) keeps the worker off the list while the front end writes.
class RecordSource {
public:
    // Rows at either end read without the full ordering.
    static constexpr int kEdgeRows = 1024;
    // A table spanning fewer Index values is read in one pass, not split in halves.
    static constexpr std::int64_t kSplitRows = 50000;
    // Index values one statement of the background build reads: the read lock is let go between
    // two, so a writer waits for one chunk at most.
    static constexpr std::int64_t kChunkRows = 16384;

    // Throws std::invalid_argument for an unknown field (sort or column). knownSize: the number of
    // rows under the filter when the caller has just counted them (a new order of the same rows).
    RecordSource(sqlite3 *db, listdb::SqlFragment filter, RecordOrder order, std::vector<std::string> columns,
                 std::optional<std::int64_t> knownSize = std::nullopt);
    // The same through the list's store, for a store whose tables the grid cannot read itself: the
    // ends come from top-N reads, the positions from one ordered read of Index when first needed.
    // No worker builds them, so knownWindow and knownPositionOf read what they need at once.
    RecordSource(listdb::ListStore &store, listdb::SqlFragment filter, RecordOrder order,
                 std::vector<std::string> columns, std::optional<std::int64_t> knownSize = std::nullopt);
    ~RecordSource();
    RecordSource(const RecordSource &) = delete;
    RecordSource &operator=(const RecordSource &) = delete;

    // Number of rows under the filter.
    std::int64_t size();
    // Rows first .. first+count-1 (fewer at the end; none past it). An entry deleted since the
    // positions were read is left out; call reload after changing the list. Waits for the
    // positions when they are not known yet.
    std::vector<RecordRow> window(std::int64_t first, int count);
    // The same without waiting: nullopt while the positions of those rows are not known yet.
    std::optional<std::vector<RecordRow>> knownWindow(std::int64_t first, int count);
    // The Index at a position (the grid's current row); nullopt past the end.
    std::optional<std::int64_t> indexAt(std::int64_t position);
    // The position of an entry; nullopt when absent. Waits for the positions when they are needed.
    std::optional<std::int64_t> positionOf(std::int64_t index);
    // The same without waiting: nullopt when absent or not known yet (see positionsReady).
    std::optional<std::int64_t> knownPositionOf(std::int64_t index);
    // Waits until every position is known (reads them here when no worker builds them).
    void completePositions();

    // Starts building the positions on a side connection (no-op when they are ready or being built,
    // or the tables cannot be shared: then they are built when first needed). onProgress runs on the
    // worker's thread each time more positions are known (the last rows, a run of rows from the
    // top, all of them), never after a reload or the end of the source.
    void buildInBackground(std::function<void()> onProgress);
    // Reads the first rows now (done by buildInBackground too); a short list is then known whole.
    void readHead();
    // Whether every position is known (taken from a finished worker).
    bool positionsReady();

    // While a Hold lives the worker reads nothing from the list: a statement of it that runs is cut
    // short (and run again afterwards), so a write of the front end meets no lock of the grid.
    // What needs the positions meanwhile reads them itself instead of waiting for the worker.
    class Hold {
    public:
        explicit Hold(RecordSource *source = nullptr);
        ~Hold();
        Hold(Hold &&other) noexcept = default;
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        std::shared_ptr<WorkerGate> gate_; // outlives the source when the hold does
    };
    [[nodiscard]] Hold holdWorker() { return Hold(this); }
    // Statements of the worker that a hold cut short or kept from starting.
    int heldStatements();

    // Forgets what was read; the next use reads the table again.
    void reload();

    const std::vector<std::string> &columns() const { return columns_; }

private:
    // The ordered SELECT of Index; ranged adds "Index BETWEEN" two parameters (a part of the table).
    std::string indexQuery(bool reversed, bool limited, bool ranged) const;
    std::vector<std::int64_t> readIndexes(sqlite3 *db, const std::string &sql, int limit,
                                          std::pair<std::int64_t, std::int64_t> range = {1, 0}) const;
    // Whether the order needs a pass over every passing row (it walks no index).
    bool needsPass() const;
    // How the rows at an end are read: in one pass, or in two halves of the Index range.
    struct EdgePlan {
        bool split = false;
        std::int64_t low = 0, high = 0;
    };
    EdgePlan edgePlan();
    // The first (or, reversed, the last: last row first) kEdgeRows positions on db; the upper half
    // of a split plan is read on second (on db when that is null).
    std::vector<std::int64_t> readEdge(sqlite3 *db, sqlite3 *second, const EdgePlan &plan,
                                       bool reversed) const;
    // The Index values of positions first .. last-1 (last <= size()), waiting when needed.
    std::vector<std::int64_t> indexesAt(std::int64_t first, std::int64_t last);
    // The same when known now.
    std::optional<std::vector<std::int64_t>> knownIndexesAt(std::int64_t first, std::int64_t last);
    std::vector<RecordRow> rowsOf(const std::vector<std::int64_t> &indexes);
    void readTail();
    void ensurePositions();
    // Takes the worker's positions when it has finished (waiting for it when wait).
    void adoptWorker(bool wait);
    bool held();
    void stopWorker();

    // The worker's side: the build in chunks, and each statement on the list run outside a hold.
    void build(bool needTail, const std::function<void()> &onProgress);
    template <class F> auto onList(F &&read);
    // Hands positions over: the next run from the top, or the last rows (given last row first).
    void publish(std::vector<std::int64_t> &&positions);
    void publishTail(std::vector<std::int64_t> &&lastFirst);
    // The lowest and highest Index of the list (read on the side connection).
    std::pair<std::int64_t, std::int64_t> indexRange();
    void readInIndexOrder(bool needTail, const std::function<void()> &onProgress);
    void readBySortKeys(bool needTail, const std::function<void()> &onProgress);
    void readKeys(SortKeys &keys, const std::string &sql, int limit, const std::function<void()> &after);

    sqlite3 *db_ = nullptr;
    listdb::ListStore *store_ = nullptr; // reads through the store instead of db_
    listdb::SqlFragment filter_;
    RecordOrder order_;
    std::vector<std::string> columns_;
    std::string select_; // row by Index
    std::optional<std::int64_t> size_;
    std::optional<std::vector<std::int64_t>> head_, tail_; // the first / last kEdgeRows positions
    bool built_ = false;
    std::vector<std::int64_t> map_;

    // The background build: its connection and thread; what it has read so far and its flags are
    // guarded by the gate's mutex (the worker appends, the front end copies out).
    listdb::Connection side_;
    std::thread worker_;
    std::shared_ptr<WorkerGate> gate_;
    std::optional<std::vector<std::int64_t>> workerTail_; // the last rows, read first
    std::vector<std::int64_t> published_;                 // the first positions, in order
    bool workerFailed_ = false;
    std::atomic<bool> workerDone_{false}, cancelled_{false};
};

// The ORDER BY of an order on the table files (see listdb::sqliteOrderBy).
std::string orderByClause(const RecordOrder &order, bool walkIndex = true);

// The record source for the list's filter and order: on the connection of the table files when the
// store has one the grid may read, else through the store.
std::unique_ptr<RecordSource> openRecordSource(listdb::Database &db, listdb::SqlFragment filter,
                                               RecordOrder order, std::vector<std::string> columns,
                                               std::optional<std::int64_t> knownSize = std::nullopt);

} // namespace orv::views
