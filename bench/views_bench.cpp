// The list view on 1,000,000 entries: a search (goal 0.5 s or less), the grid's record source
// (building the position map, fetching a window anywhere, a one-row edit while the map is built in
// the background), and the information page's figures on ten years of daily statistics (goal:
// milliseconds).
#include "bench_support.h"
#include "core/dates.h"

#include "core/logs.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"
#include "views/info_figures.h"
#include "views/list_view.h"
#include "views/record_source.h"
#include "views/search.h"
#include "views/search_hits.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

using namespace orv;

namespace {

struct BigDatabase {
    bench::TempFolder temp{"views_bench"};
    bench::TempFolder home{"views_bench_home"};
    listdb::Database db;
    core::Settings settings{home.path, home.path};
    core::Logs logs;
    bench::YesOperator op;
    views::SearchHits hits{db, home.path};
    views::ListView view{db, settings, op};
    views::Search search{db, logs, op, hits, view};

    BigDatabase() {
        listdb::CreateTables(temp.path, listdb::TableChoice::All);
        db.setFolder(temp.path);
        db.Opentables();
        listdb::exec(
            db.handle(),
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
            "INSERT INTO mailist (Item, Category, Bounces, Name, Salutation, Surname, Company, City, "
            "Country, SendRights, NewUser, Tagged, InsertDate) SELECT "
            "'member' || (i * 7919 % 1000000) || '@example.com', 'group' || (i % 20), i % 7, "
            "'Member ' || (i * 7919 % 1000000) || CASE WHEN i % 5000 = 0 THEN ' Smithson' ELSE ' Jones' "
            "END, 'Member', 'Jones', CASE WHEN i % 3 = 0 THEN 'Acme, Inc.' ELSE '' END, 'Wellington', "
            "'NZ', 1, 0, 0, '2024-05-01 10:00:00' FROM n");
        view.hits = &hits;
    }
};

BigDatabase &big() {
    static BigDatabase d;
    return d;
}

// The background build's reports: how many, and when the first (the last rows) came.
struct BuildReports {
    std::mutex mutex;
    std::condition_variable signal;
    int reports = 0;
    std::chrono::steady_clock::time_point first;

    std::function<void()> callback() {
        return [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            if (reports++ == 0)
                first = std::chrono::steady_clock::now();
            signal.notify_all();
        };
    }
    int count() {
        const std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    // done() runs without the mutex: it may wait for the worker, which reports under it.
    void waitFor(const std::function<bool()> &done) {
        for (;;) {
            const int seen = count();
            if (done())
                return;
            std::unique_lock<std::mutex> lock(mutex);
            signal.wait_for(lock, std::chrono::seconds(1), [&] { return reports != seen; });
        }
    }
};

// A new search without "Match Case": 200 hits among 1,000,000.
void BM_SearchFewHits(benchmark::State &state) {
    auto &d = big();
    d.view.state.search = {"Full Name", "smithson", false};
    for (auto _ : state)
        if (!d.search.btnSearchClick(views::SearchKind::New))
            state.SkipWithError("search failed");
    state.counters["hits"] = static_cast<double>(d.hits.count());
}
BENCHMARK(BM_SearchFewHits)->Unit(benchmark::kMillisecond);

// A new search that every entry matches (the worst case: 1,000,000 hits written).
void BM_SearchEveryEntryHits(benchmark::State &state) {
    auto &d = big();
    d.view.state.search = {"E-mail", "example", false};
    for (auto _ : state)
        d.search.btnSearchClick(views::SearchKind::New);
    state.counters["hits"] = static_cast<double>(d.hits.count());
}
BENCHMARK(BM_SearchEveryEntryHits)->Unit(benchmark::kMillisecond);

// "Match Case" in a field a third of the entries fill.
void BM_SearchMatchCase(benchmark::State &state) {
    auto &d = big();
    d.view.state.search = {"Company", "Acme", true};
    for (auto _ : state)
        d.search.btnSearchClick(views::SearchKind::New);
    state.counters["hits"] = static_cast<double>(d.hits.count());
}
BENCHMARK(BM_SearchMatchCase)->Unit(benchmark::kMillisecond);

// The position map under a filter and a sort on an indexed field, and on a field without an index.
void BM_RecordSourceBuild(benchmark::State &state) {
    auto &d = big();
    auto filter = listdb::compileFilter("(Category <> 'group1') AND (Category <> 'group2')");
    const char *field = state.range(0) ? "Name" : "Company";
    std::int64_t n = 0;
    for (auto _ : state) {
        views::RecordSource source(d.db.handle(), filter, {field, true},
                                   {"Item", "Name", "Category", "Bounces"});
        n = source.size();
        benchmark::DoNotOptimize(source.window(n / 2, 1)); // the middle needs every position
    }
    state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_RecordSourceBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same map built by the background worker (chunks of Index values, ordered in memory), from
// the start of the build to every position known, and to the last rows known (last_rows_ms): wall
// time.
void BM_RecordSourceBackgroundBuild(benchmark::State &state) {
    auto &d = big();
    auto filter = listdb::compileFilter("(Category <> 'group1') AND (Category <> 'group2')");
    const char *field = state.range(0) ? "Name" : "Company";
    double lastRowsMs = 0;
    for (auto _ : state) {
        BuildReports reports;
        views::RecordSource source(d.db.handle(), filter, {field, true},
                                   {"Item", "Name", "Category", "Bounces"});
        source.readHead(); // as the grid does before the worker starts
        const auto start = std::chrono::steady_clock::now();
        source.buildInBackground(reports.callback());
        reports.waitFor([&] { return source.positionsReady(); });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const auto lastRows = reports.first;
        lastRowsMs += std::chrono::duration<double, std::milli>(lastRows - start).count();
    }
    state.counters["last_rows_ms"] = benchmark::Counter(lastRowsMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecordSourceBackgroundBuild)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One screenful (50 rows) at a random position once the map is built.
void BM_RecordSourceWindow(benchmark::State &state) {
    auto &d = big();
    views::RecordSource source(d.db.handle(), listdb::compileFilter("Bounces > 1"), {"Name", false},
                               {"Item", "Name", "Category", "Bounces", "Company", "City"});
    source.completePositions(); // the map, built once before the windows are timed
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int64_t> pos(0, source.size() - 50);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.window(pos(rng), 50));
}
BENCHMARK(BM_RecordSourceWindow)->Unit(benchmark::kMicrosecond);

// A one-row edit on the program's connection (its own commit): 0 with no build running; 1 while the
// grid's positions are built on the side connection (sorted by Company, a field without an index),
// the edit not holding the worker (another part of the program); 2 the same held, as the grid's own
// edits are. lock_waits counts the edit's waits for a lock (1 ms each); build_running_after the
// share of edits that returned while the build still ran.
void BM_EditDuringBuild(benchmark::State &state) {
    auto &d = big();
    // In place of the program's handler (the same 1 ms steps), counting.
    static int waits = 0;
    sqlite3_busy_handler(
        d.db.handle(),
        [](void *, int count) {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return count < 10000 ? 1 : 0;
        },
        nullptr);
    waits = 0;
    const auto filter = listdb::compileFilter("");
    std::int64_t index = 0;
    int unfinished = 0;
    for (auto _ : state) {
        BuildReports reports;
        std::optional<views::RecordSource> source; // stops its worker before the reports go
        if (state.range(0) > 0) {
            source.emplace(d.db.handle(), filter, views::RecordOrder{"Company", false},
                           std::vector<std::string>{"Item"});
            // The edit comes once the last rows are there: the worker then reads the keys chunk by chunk.
            source->buildInBackground(reports.callback());
            reports.waitFor([&] { return reports.count() > 0; });
        }
        const auto start = std::chrono::steady_clock::now();
        {
            std::optional<views::RecordSource::Hold> hold;
            if (state.range(0) == 2)
                hold.emplace(source->holdWorker());
            listdb::Statement st(d.db.handle(), "UPDATE mailist SET City = 'Edited' WHERE \"Index\" = ?1");
            st.bind(1, ++index * 7919 % 1000000 + 1);
            st.run();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (source && !source->positionsReady())
            ++unfinished;
    }
    state.counters["lock_waits"] = benchmark::Counter(waits, benchmark::Counter::kAvgIterations);
    state.counters["build_running_after"] =
        benchmark::Counter(unfinished, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditDuringBuild)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The information page on ten years of daily rows (3,650 days, every seventh without a total) over
// the million-entry list: the week's walk, the bars, the counts.
void BM_InfoFigures(benchmark::State &state) {
    auto &d = big();
    static bool filled = false;
    if (!filled) {
        listdb::exec(d.db.handle(),
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3649) "
                     "INSERT OR REPLACE INTO mailstat (Date, Subscribes, Unsubscribes, Bounces, Total) "
                     "SELECT date('now', '-' || i || ' days'), i % 9, i % 4, i % 3, "
                     "CASE WHEN i % 7 = 0 THEN -1 ELSE 1000000 - i END FROM n");
        filled = true;
    }
    listdb::Statistics stats(d.db);
    size_t bars = 0;
    for (auto _ : state) {
        auto page = views::UpdateInfoDisplay(d.db, d.settings, stats, core::nowDaySerial());
        bars = page.bars.size();
    }
    state.counters["bars"] = static_cast<double>(bars);
}
BENCHMARK(BM_InfoFigures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
