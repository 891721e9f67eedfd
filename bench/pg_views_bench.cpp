// The list view on a PostgreSQL list of 1,000,000 entries (a private server on 127.0.0.1 started
// here): a search (goal under 1 s), the grid's first rows under a new order (what the first paint
// needs: the count and the first rows; goal under 1 s) and a window deep in the list.
#include "bench_support.h"
#include "core/logs.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/pg_list_store.h"
#include "listdb/pg_schema.h"
#include "support/postgres.h"
#include "views/list_view.h"
#include "views/record_source.h"
#include "views/search.h"
#include "views/search_hits.h"

#include <benchmark/benchmark.h>

using namespace orv;

namespace {

struct BigPgList {
    bench::TempFolder temp{"pg_views_bench"};
    bench::TempFolder home{"pg_views_bench_home"};
    listdb::Database db;
    core::Settings settings{home.path, home.path};
    core::Logs logs;
    bench::YesOperator op;
    std::unique_ptr<views::SearchHits> hits;
    std::unique_ptr<views::ListView> view;
    std::unique_ptr<views::Search> search;

    BigPgList() {
        listdb::CreateTables(temp.path, listdb::TableChoice::All);
        db.setFolder(temp.path);
        db.Opentables();
        const std::string uri = test::sharedPostgres().newDatabase();
        {
            listdb::PgConnection c(uri, test::Postgres::password());
            listdb::createPgSchema(c);
            // The same entries as the SQLite benchmark's list.
            c.run(
                "INSERT INTO mailist (\"Item\", \"Category\", \"Bounces\", \"Name\", \"Salutation\", "
                "\"Surname\", "
                "\"Company\", \"City\", \"Country\", \"SendRights\", \"NewUser\", \"Tagged\", "
                "\"InsertDate\") "
                "SELECT 'member' || (i * 7919 % 1000000) || '@example.com', 'group' || (i % 20), i % 7, "
                "'Member ' || (i * 7919 % 1000000) || CASE WHEN i % 5000 = 0 THEN ' Smithson' ELSE ' Jones' "
                "END, 'Member', 'Jones', CASE WHEN i % 3 = 0 THEN 'Acme, Inc.' ELSE '' END, 'Wellington', "
                "'NZ', true, false, false, '2024-05-01 10:00:00' FROM generate_series(0::bigint, 999999) AS "
                "i");
            c.run("VACUUM ANALYZE mailist");
        }
        db.useStore(std::make_unique<listdb::PgListStore>(uri, test::Postgres::password()));
        hits = std::make_unique<views::SearchHits>(db, home.path);
        view = std::make_unique<views::ListView>(db, settings, op);
        view->hits = hits.get();
        search = std::make_unique<views::Search>(db, logs, op, *hits, *view);
    }
};

BigPgList &big() {
    static BigPgList list;
    return list;
}

// A new search without "Match Case": 200 hits among 1,000,000.
void BM_PgSearchFewHits(benchmark::State &state) {
    auto &d = big();
    d.view->state.search = {"Full Name", "smithson", false};
    for (auto _ : state)
        if (!d.search->btnSearchClick(views::SearchKind::New))
            state.SkipWithError("search failed");
    state.counters["hits"] = static_cast<double>(d.hits->count());
}
BENCHMARK(BM_PgSearchFewHits)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new search that every entry matches (1,000,000 hits written).
void BM_PgSearchEveryEntryHits(benchmark::State &state) {
    auto &d = big();
    d.view->state.search = {"E-mail", "example", false};
    for (auto _ : state)
        if (!d.search->btnSearchClick(views::SearchKind::New))
            state.SkipWithError("search failed");
}
BENCHMARK(BM_PgSearchEveryEntryHits)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the grid's first paint reads: the count and the first rows of a new source with their values.
void BM_PgFirstRows(benchmark::State &state, const char *field, bool descending) {
    auto &d = big();
    for (auto _ : state) {
        auto source =
            views::openRecordSource(d.db, {}, {field, descending}, {"Item", "Name", "Company", "Bounces"});
        benchmark::DoNotOptimize(source->size());
        source->readHead();
        if (source->window(0, 60).size() != 60)
            state.SkipWithError("no rows");
    }
}
BENCHMARK_CAPTURE(BM_PgFirstRows, index_order, "", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PgFirstRows, by_address, "Item", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PgFirstRows, by_company_desc, "Company", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A window at row 900,000 of a new source (every position read once), then the next windows there.
void BM_PgDeepWindow(benchmark::State &state) {
    auto &d = big();
    for (auto _ : state) {
        auto source = views::openRecordSource(d.db, {}, {"Name", false}, {"Item", "Name"});
        if (source->window(900000, 60).size() != 60 || source->window(900060, 60).size() != 60)
            state.SkipWithError("no rows");
    }
}
BENCHMARK(BM_PgDeepWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
