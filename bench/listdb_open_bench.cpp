// Opening a list database of 1,000,000 entries (goal: well under a second; nothing at open walks a
// table) and counting its entries from SQL.
#include "bench_support.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/open_database.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

using namespace orv;

namespace {

constexpr int kEntries = 1'000'000;

// Opening a sound database asks nothing; any question means the benchmark measures the wrong thing.
class NoQuestions : public bench::YesOperator {
public:
    // Throws on any message box, so a question raised during an open ends the run with its text
    // instead of being answered.
    core::Answer messageBox(core::BoxKind, core::Buttons, const std::string &text) override {
        throw std::runtime_error("unexpected question: " + text);
    }
};

struct BigDatabase {
    bench::TempFolder temp{"open_bench"};
    // The database goes in home's DB folder and the settings in its Config folder, the layout that
    // the benchmarks' Settings and OpenDatabase calls use.
    std::string home = temp.path, folder = home + "DB/";
    BigDatabase() {
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(home + "Config");
        listdb::CreateTables(folder, listdb::TableChoice::All);
        // Fills mailist.DAT through a bare connection rather than through Database. The connection
        // is closed before any benchmark runs, so each open starts from the file alone.
        sqlite3 *db = listdb::openFileConnection(folder + "mailist.DAT", false);
        {
            listdb::Transaction tx(db);
            listdb::Statement ins(db,
                                  "INSERT INTO mailist (Item, Category, Name, Salutation, Status, NewUser, "
                                  "SearchHit, Tagged, PlainText, InsertDate) "
                                  "VALUES (?, ?, ?, 'Member', -1, 1, 0, 0, 0, '2024-05-01 10:00:00')");
            for (int i = 0; i < kEntries; ++i) {
                // The same permutation as the export benchmark: unique addresses, not in order.
                const std::string n = std::to_string((i * 7919LL) % kEntries);
                ins.bindAll("member" + n + "@example.com", "group" + std::to_string(i % 20), "Member " + n);
                ins.run();
                ins.reset();
            }
            tx.commit();
        }
        listdb::closeConnection(db);
    }
};

// Built once on the first call, before the first timed loop.
BigDatabase &big() {
    static BigDatabase b;
    return b;
}

void BM_OpenDatabase(benchmark::State &state) {
    BigDatabase &b = big();
    NoQuestions op;
    core::Progress progress(op);
    core::Settings settings(b.home, b.home + "Config/");
    for (auto _ : state) {
        // A fresh Database each iteration, so every iteration pays for a full open, and its
        // destruction at the end of the iteration is timed as well.
        listdb::Database db;
        listdb::Services ctx{op, progress, &settings};
        listdb::OpenDatabase(db, ctx, "%/DB");
        if (!db.DatabaseOpen)
            state.SkipWithError("not opened");
        benchmark::DoNotOptimize(db.EntryCount);
    }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void BM_CountEntries(benchmark::State &state) {
    BigDatabase &b = big();
    NoQuestions op;
    core::Progress progress(op);
    core::Settings settings(b.home, b.home + "Config/");
    listdb::Database db;
    listdb::Services ctx{op, progress, &settings};
    // Opened once outside the loop, so the loop times only the count.
    listdb::OpenDatabase(db, ctx, "%/DB");
    for (auto _ : state) {
        auto n = db.countEntries();
        // Any count other than the 1,000,000 rows inserted marks the run as failed.
        if (n != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountEntries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
