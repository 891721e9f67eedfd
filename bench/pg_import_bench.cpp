// The import into a list on PostgreSQL (a private server on 127.0.0.1 started here) against the same
// import into a list's table files, its yardstick: 1,000,000 addresses (ORV_IMPORT_LINES to change)
// through the import's loop (group check, insertentry with entry, statistics and log line, batches)
// into two empty lists, SQLite first. Goal: the PostgreSQL rate at least half the SQLite rate.
// ORV_PG_DURABLE=1 runs the server with fsync and full-page writes, as an operator's server runs.
#include "entry_bench_support.h"

#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"
#include "support/postgres.h"
#include "views/import.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace orv;
using namespace orv::bench;

namespace {

int lineCount() {
    const char *n = std::getenv("ORV_IMPORT_LINES");
    return n ? std::atoi(n) : 1'000'000;
}

// Addresses in scattered order, a few repeated and a few refused, as real files have.
std::vector<std::string> importLines(int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 1)
            lines.push_back("Person" + std::to_string(((i - 1) * 7919LL) % count) + "@Example.com");
        else if (i % 500 == 3)
            lines.push_back("broken address" + std::to_string(i) + "@example.com");
        else
            lines.push_back("person" + std::to_string((i * 7919LL) % count) + "@example.com");
    }
    return lines;
}

// Imports the lines into the session's list; its time in seconds.
double importInto(ListSession &s, const std::vector<std::string> &lines, benchmark::State &state) {
    views::Importer importer(*s.ops, s.progress);
    views::ImportOptions o;
    o.reason = views::Importer::reasonFor("members.txt");
    o.defaultGroup = "group3";
    o.showSummary = false;
    auto t0 = std::chrono::steady_clock::now();
    views::ImportResult r = importer.Importfile(lines, o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.processed != static_cast<int>(lines.size()) || r.failed != 0)
        state.SkipWithError("lines not imported");
    return seconds;
}

void BM_ImportPostgresAgainstSqlite(benchmark::State &state) {
    const std::vector<std::string> lines = importLines(lineCount());
    test::Postgres &pg = test::sharedPostgres();
    for (auto _ : state) {
        TempFolder home("pg_import_bench");
        const std::string sqliteFolder = home.path + "DB/", pgFolder = home.path + "PG/";
        createDatabase(sqliteFolder);
        createDatabase(pgFolder); // the folder's logs; the tables are the server's
        double sqliteSeconds = 0, pgSeconds = 0;
        std::int64_t sqliteEntries = 0, pgEntries = 0;
        {
            ListSession s(home.path, sqliteFolder);
            sqliteSeconds = importInto(s, lines, state);
            sqliteEntries = s.db.store().countEntries("");
        }
        {
            const std::string uri = pg.newDatabase();
            {
                listdb::PgConnection c(uri, test::Postgres::password());
                listdb::createPgSchema(c);
            }
            ListSession s(home.path, pgFolder);
            s.db.useStore(std::make_unique<listdb::PgListStore>(uri, test::Postgres::password()));
            pgSeconds = importInto(s, lines, state);
            pgEntries = s.db.store().countEntries("");
            // Statistics equal entries: the day's subscribes are the entries made.
            auto days = s.db.store().dailyRows("");
            if (pgEntries != sqliteEntries || days.size() != 1 || days[0].Subscribes != pgEntries)
                state.SkipWithError("the PostgreSQL list differs from the SQLite one");
        }
        state.SetIterationTime(pgSeconds);
        const double n = static_cast<double>(lines.size());
        state.counters["sqlite_per_s"] = n / sqliteSeconds;
        state.counters["pg_per_s"] = n / pgSeconds;
        state.counters["pg_share_of_sqlite"] = sqliteSeconds / pgSeconds;
        state.counters["entries"] = static_cast<double>(pgEntries);
    }
}
BENCHMARK(BM_ImportPostgresAgainstSqlite)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
