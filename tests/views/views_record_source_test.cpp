// The grid's record source over a list of 1,000,000 entries: every window under a filter and a sort
// comes in the table's order, and the windows together give each passing entry exactly once; the
// background build hands over the last rows first, matches the engine's order, and keeps out of
// the way of writes.
#include "core/text.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/filtered_entries.h"
#include "support/temp_dir.h"
#include "views/record_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace orv;
using namespace orv::test;
namespace fs = std::filesystem;

namespace {
// Names repeat (ties by Index), some are NULL, letter case varies; bounces 0..9.
const std::string kFill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                          "INSERT INTO mailist (Item, Name, Category, Bounces, Company) SELECT "
                          "'u' || i || '@example.com', CASE WHEN i % 97 = 0 THEN NULL WHEN i % 2 = 0 THEN "
                          "'Name' || (i * 7919 % 5003) ELSE 'name' || (i * 7919 % 5003) END, "
                          "CASE i % 3 WHEN 0 THEN 'gold' WHEN 1 THEN 'silver' ELSE 'bronze' END, i % 10, "
                          "'Co' || (i % 1000) FROM n";

// The list's folder, made once and kept in the build folder beside the test program, so that the
// test processes of a run (and later runs) share it. The first process to come builds it in a
// folder of its own and renames that into place, all under an exclusive lock that the others wait
// on; a build cut short leaves no folder under the final name. Tests only read it.
std::string millionListFolder() {
    const fs::path cache = fs::read_symlink("/proc/self/exe").parent_path() / "fixture-cache";
    const std::string name = "million-" + std::to_string(std::hash<std::string>{}(kFill) % 1000000007);
    const fs::path ready = cache / name;
    fs::create_directories(cache);
    const int lock = ::open((cache / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the fixture cache");
    if (!fs::exists(ready)) {
        const fs::path building = cache / (name + ".building");
        fs::remove_all(building);
        fs::create_directories(building);
        listdb::CreateTables(building.string(), listdb::TableChoice::All);
        {
            listdb::Database db;
            db.setFolder(building.string());
            db.Opentables();
            listdb::exec(db.handle(), "PRAGMA mailist.synchronous=OFF");
            listdb::exec(db.handle(), kFill);
        }
        fs::rename(building, ready);
    }
    ::close(lock); // lets the lock go
    return ready.string() + "/";
}

// Waits on the build's progress reports until done() holds; false after a minute without it.
struct Progress {
    std::mutex mutex;
    std::condition_variable signal;
    int reports = 0;
    std::function<void()> onFirst; // runs on the worker's thread at the first report

    std::function<void()> callback() {
        return [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            if (++reports == 1 && onFirst)
                onFirst();
            signal.notify_all();
        };
    }
    int count() {
        const std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    // done() runs without the mutex: it may wait for the worker, which reports under it.
    bool waitFor(const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            const int seen = count();
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            if (!signal.wait_until(lock, deadline, [&] { return reports != seen; })) {
                lock.unlock();
                return done();
            }
        }
    }
};

struct MillionList : ::testing::Test {
    static inline listdb::Database *db = nullptr;
    static void SetUpTestSuite() {
        db = new listdb::Database;
        db->setFolder(millionListFolder());
        db->Opentables();
    }
    static void TearDownTestSuite() { delete db; }

    // The Index sequence the engine gives for the same filter and order.
    static std::vector<std::int64_t> expected(sqlite3 *h, const listdb::SqlFragment &filter,
                                              const views::RecordOrder &order) {
        std::vector<std::int64_t> out;
        listdb::Statement st(h, "SELECT \"Index\" FROM mailist" +
                                    (filter.empty() ? std::string() : " WHERE " + filter.sql) +
                                    views::orderByClause(order));
        int pos = 0;
        for (const auto &p : filter.params)
            std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
        while (st.step())
            out.push_back(st.getInt64(0));
        return out;
    }
    static std::vector<std::int64_t> allPositions(views::RecordSource &source) {
        std::vector<std::int64_t> out;
        for (std::int64_t at = 0; at < source.size(); ++at)
            out.push_back(source.indexAt(at).value_or(-1));
        return out;
    }
};
} // namespace

// The cases: filters that pass many or few rows, orders over indexed and other fields, NULLs (Name)
// at either end, ties (Company repeats) broken by Index.
struct Case {
    std::string filter;
    views::RecordOrder order;
};
const Case kCases[] = {
    {"(Category = 'gold') OR (Category = 'bronze')", {"Name", true}},
    {"Bounces > 6", {"Company", false}},
    {"", {"Item", false}},
    {"", {"Name", false}},
    {"", {"Company", true}},
    {"Name = 'name3'", {"Company", false}},
};

TEST_F(MillionList, EveryWindowInOrderWithoutGapsOrRepeats) {
    for (const auto &c : kCases) {
        auto filter = listdb::compileFilter(c.filter);
        auto want = expected(db->handle(), filter, c.order);
        const auto n = static_cast<std::int64_t>(want.size());
        ASSERT_EQ(n, listdb::countEntries(db->handle(), filter));
        // A fresh source for each window, as a grid asks after a new order: the rows at either end
        // come from their own queries (up to their last row), the rest from the whole ordering.
        const std::pair<std::int64_t, int> windows[] = {{n - 40, 60},
                                                        {0, 60},
                                                        {views::RecordSource::kEdgeRows - 24, 24},
                                                        {n - views::RecordSource::kEdgeRows, 10}};
        for (auto [first, count] : windows) {
            if (first < 0 || first >= n)
                continue;
            views::RecordSource source(db->handle(), filter, c.order, {"Item", "Name", "Bounces"});
            ASSERT_EQ(source.size(), n) << c.filter;
            auto rows = source.window(first, count);
            ASSERT_EQ(rows.size(), std::min<size_t>(count, static_cast<size_t>(n - first)))
                << c.filter << " " << c.order.field << " at " << first;
            for (size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(rows[i].index, want[static_cast<size_t>(first) + i])
                    << c.filter << " " << c.order.field << " at " << first + i;
            if (!rows.empty()) {
                EXPECT_EQ(source.indexAt(first), rows.front().index);
                EXPECT_EQ(source.knownPositionOf(rows.front().index), first);
            }
        }
        if (&c - kCases >= 3)
            continue; // the whole walk is long: three cases show it
        // The whole list in windows of 4096: the same sequence.
        views::RecordSource source(db->handle(), filter, c.order, {"Item"});
        std::vector<std::int64_t> walked;
        for (std::int64_t first = 0; first < source.size(); first += 4096)
            for (auto &r : source.window(first, 4096))
                walked.push_back(r.index);
        EXPECT_EQ(walked, want) << c.filter;
        EXPECT_TRUE(source.window(source.size(), 10).empty());
        EXPECT_TRUE(source.window(-1, 10).empty());
    }
}

TEST_F(MillionList, PositionsBuiltInTheBackgroundComeLastRowsFirstAndMatchTheWholeOrdering) {
    // Sorted in memory from chunks (under a filter, on a field without an index, on an indexed
    // field), and read in Index order (the primary order under a filter, descending).
    const Case cases[] = {kCases[0], kCases[4], kCases[2], {"Bounces > 6", {"", true}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter + " / " + c.order.field);
        auto filter = listdb::compileFilter(c.filter);
        auto want = expected(db->handle(), filter, c.order);
        const auto n = static_cast<std::int64_t>(want.size());
        views::RecordSource source(db->handle(), filter, c.order, {"Item"}, n);
        // The worker stops at its first report (the last rows) until the hold is let go.
        Progress progress;
        std::optional<views::RecordSource::Hold> frozen;
        progress.onFirst = [&] { frozen.emplace(&source); };
        source.buildInBackground(progress.callback());
        ASSERT_TRUE(progress.waitFor([&] { return progress.count() > 0; }));
        EXPECT_EQ(source.window(0, 5).at(4).index, want[4]);
        auto end = source.knownWindow(n - 3, 3);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->at(2).index, want.back());
        EXPECT_FALSE(source.knownWindow(n / 2, 1).has_value());
        EXPECT_FALSE(source.positionsReady());
        {
            const std::lock_guard<std::mutex> lock(progress.mutex);
            frozen.reset();
        }
        ASSERT_TRUE(progress.waitFor([&] { return source.positionsReady(); }));
        EXPECT_EQ(source.knownPositionOf(want[static_cast<size_t>(n / 2)]), n / 2);
        EXPECT_EQ(allPositions(source), want);
    }

    // While a hold keeps the worker off the list, a position that is needed is read here, not
    // waited for.
    {
        auto filter = listdb::compileFilter(kCases[1].filter);
        auto want = expected(db->handle(), filter, kCases[1].order);
        views::RecordSource source(db->handle(), filter, kCases[1].order, {"Item"});
        source.buildInBackground(nullptr);
        const auto hold = source.holdWorker();
        const auto middle = static_cast<std::int64_t>(want.size() / 2);
        EXPECT_EQ(source.positionOf(want[static_cast<size_t>(middle)]), middle);
        EXPECT_TRUE(source.positionsReady());
    }

    // A reload or the end of the source while the worker runs stops it; nothing is reported after.
    auto filter = listdb::compileFilter("");
    Progress progress;
    int reportsAtReload = 0;
    {
        views::RecordSource source(db->handle(), filter, {"Company", false}, {"Item"});
        source.buildInBackground(progress.callback());
        source.reload();
        reportsAtReload = progress.count();
        EXPECT_FALSE(source.positionsReady());
        EXPECT_EQ(source.size(), 1000000);
        source.buildInBackground(progress.callback());
    }
    EXPECT_EQ(progress.count(), reportsAtReload) << "a report came after the reload or the end";
}

TEST_F(MillionList, RowsCarryTheChosenFieldsAndFollowAReload) {
    // The deletion is rolled back at the end: the list is shared with the other tests.
    listdb::Transaction keep(db->handle());
    auto filter = listdb::compileFilter("Name = 'name3'");
    views::RecordSource source(db->handle(), filter, {"Index", false}, {"Item", "Name", "Category"});
    const std::int64_t before = source.size();
    ASSERT_GT(before, 0);
    auto first = source.window(0, 1).at(0);
    EXPECT_EQ(first.values.size(), 3u);
    EXPECT_TRUE(core::sameText(*first.values[1], "name3"));
    EXPECT_EQ(source.positionOf(first.index), 0);

    // A deleted entry drops out of the window at once and out of the count after a reload.
    listdb::Statement del(db->handle(), "DELETE FROM mailist WHERE \"Index\" = ?1");
    del.bind(1, first.index);
    del.run();
    auto afterDelete = source.window(0, 2);
    ASSERT_EQ(afterDelete.size(), 1u);
    EXPECT_NE(afterDelete[0].index, first.index);
    source.reload();
    EXPECT_EQ(source.size(), before - 1);
    EXPECT_FALSE(source.positionOf(first.index));
    EXPECT_THROW(views::RecordSource(db->handle(), {}, {"Nope", false}, {"Item"}), std::invalid_argument);
}

// Writes on a copy of the list while the positions are built: the front end's own write, with the
// worker held, meets no lock of the grid at all; any other write waits for one chunk at most, not
// for the build.
TEST_F(MillionList, WritesDuringABuildDoNotWaitForIt) {
    TempDir copy;
    for (const auto &f : fs::directory_iterator(db->folder()))
        if (f.is_regular_file() && f.path().filename().string()[0] != '.')
            fs::copy_file(f.path(), copy.path() + f.path().filename().string());
    listdb::Database list;
    list.setFolder(copy.path());
    list.Opentables();
    // Counts the program connection's waits for a lock (each a 1 ms pause, as the real handler's).
    static int busyWaits = 0;
    sqlite3_busy_handler(
        list.handle(),
        [](void *, int count) {
            ++busyWaits;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return count < 10000 ? 1 : 0;
        },
        nullptr);
    auto write = [&](std::int64_t index) {
        listdb::Statement st(list.handle(), "UPDATE mailist SET City = 'Edited' WHERE \"Index\" = ?1");
        st.bind(1, index);
        st.run();
    };

    // Held writes while the keys are read (Company: sorted from chunks): no wait, and the chunks
    // they cut short are read again (the positions come out whole and in order).
    {
        const auto filter = listdb::compileFilter("Bounces > 2");
        views::RecordSource source(list.handle(), filter, {"Company", true}, {"Item"});
        Progress progress;
        source.buildInBackground(progress.callback());
        busyWaits = 0;
        int writes = 0;
        while (source.heldStatements() == 0 && !source.positionsReady()) {
            auto hold = source.holdWorker();
            write(++writes);
        }
        EXPECT_GT(source.heldStatements(), 0) << "no write came while the worker read the list";
        EXPECT_EQ(busyWaits, 0) << "a held write waited for a lock";
        ASSERT_TRUE(progress.waitFor([&] { return source.positionsReady(); }));
        EXPECT_EQ(allPositions(source), expected(list.handle(), filter, {"Company", true}));
    }

    // A write that does not hold the worker, right after the worker resumes its chunks (the primary
    // order, read a chunk at a time in Index order): the build is still running when it returns.
    {
        const auto filter = listdb::compileFilter("");
        views::RecordSource source(list.handle(), filter, {}, {"Item"});
        Progress progress;
        std::optional<views::RecordSource::Hold> frozen;
        progress.onFirst = [&] { frozen.emplace(&source); };
        source.buildInBackground(progress.callback());
        ASSERT_TRUE(progress.waitFor([&] { return progress.count() > 0; }));
        busyWaits = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            const std::lock_guard<std::mutex> lock(progress.mutex);
            frozen.reset();
        }
        write(500000);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(source.positionsReady()) << "the write waited for the whole build";
        EXPECT_LT(waited, std::chrono::seconds(1)); // the goal is 50 ms; this only catches a hang
        RecordProperty("write_during_build_us", static_cast<int>(waited / std::chrono::microseconds(1)));
        RecordProperty("write_during_build_lock_waits", busyWaits);
        ASSERT_TRUE(progress.waitFor([&] { return source.positionsReady(); }));
        EXPECT_EQ(source.size(), 1000000);
    }
}
