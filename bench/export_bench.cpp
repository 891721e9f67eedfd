// Export and back-up of a list of 1,000,000 entries (goal: 200,000 lines/s or better) and the count
// of entries under the view's filters, all against a real entries-table file.
#include "bench_support.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"
#include "views/backup_file.h"
#include "views/export_list.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace orv;

namespace {

// The number of entries BigList inserts. It is also the item count each export and back-up
// iteration reports, so items per second compare directly with the 200,000 lines a second goal.
constexpr int kEntries = 1'000'000;

// One list of a million entries in a temporary folder, built once for all benchmarks.
struct BigList {
    bench::TempFolder temp{"export_bench"};
    std::string folder = temp.path;
    listdb::Database database;
    sqlite3 *db = nullptr;

    // Builds every table, opens them through Database and keeps its raw handle, which the count
    // benchmarks query directly.
    BigList() {
        listdb::CreateTables(folder, listdb::TableChoice::All);
        database.setFolder(folder);
        database.Opentables();
        db = database.handle();
        // One transaction around the whole fill, so a million rows commit once instead of one by
        // one.
        listdb::Transaction tx(db);
        listdb::Statement ins(
            db, "INSERT INTO mailist (Item, Category, Bounces, Name, Salutation, Surname, Company, "
                "City, Country, SendRights, NewUser, SearchHit, Tagged, InsertDate) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, 0, '2024-05-01 10:00:00')");
        for (int i = 0; i < kEntries; ++i) {
            // 7919 shares no factor with 1,000,000, so i·7919 mod 1,000,000 gives each number
            // once: addresses stay unique but are not inserted in order (i = 127 gives 1,005,713,
            // which becomes 5713). The LL keeps the product, up to about 7.9 billion, clear of int
            // overflow.
            const std::string n = std::to_string((i * 7919LL) % kEntries); // not in address order
            // Spreads the values the filters test: twenty groups of 50,000 each, and Bounces from
            // 0 to 6 (i % 7 = 6 gives the 142,857 entries above 5). A company is set on one entry
            // in three, and SearchHit on every twentieth entry, 50,000 in all.
            ins.bindAll("member" + n + "@example.com", "group" + std::to_string(i % 20), i % 7,
                        "Member " + n + " Smith", "Member", "Smith", i % 3 ? "" : "Acme, Inc.", "Wellington",
                        "NZ", i % 20 == 0);
            ins.run();
            // Reset lets the one prepared statement take the next row's bindings.
            ins.reset();
        }
        tx.commit();
    }
};

// The function-local static builds the list on the first benchmark's first call, before its timed
// loop, and every later benchmark reuses it.
BigList &bigList() {
    static BigList list;
    return list;
}

void BM_ExportAllFields(benchmark::State &state) {
    auto &list = bigList();
    bench::YesOperator op;
    core::Progress progress(op);
    listdb::Services ctx{op, progress};
    for (auto _ : state)
        if (!views::exportlist(ctx, list.database.store(), list.folder + "export.csv", "", ",", false,
                               views::allExportFields()))
            state.SkipWithError("export failed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ExportAllFields)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BackUpFile(benchmark::State &state) {
    auto &list = bigList();
    bench::YesOperator op;
    core::Progress progress(op);
    listdb::Services ctx{op, progress};
    for (auto _ : state)
        if (!views::SaveBackUpFile(ctx, list.database.store(), "", false, list.folder, false).saved)
            state.SkipWithError("back-up failed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BackUpFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CountUnderFilter(benchmark::State &state, const char *expression) {
    auto &list = bigList();
    // Compiled once, so the loop times only the count.
    const auto filter = listdb::compileFilter(expression);
    std::int64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = listdb::countEntries(list.db, filter));
    // The last count is reported so a run shows what the filter matched, for example 50,000 for
    // search_hits.
    state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK_CAPTURE(BM_CountUnderFilter, search_hits, "SearchHit = TRUE")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CountUnderFilter, two_groups, "(Category = 'group3') OR (Category = 'GROUP7')")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CountUnderFilter, hide_two_groups, "(Category <> 'group3') AND (Category <> 'group7')")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CountUnderFilter, frequent_bounces, "Bounces > 5")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CountUnderFilter, no_filter, "")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
