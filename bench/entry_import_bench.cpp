// Requests through the import path: insertentry on a list that already holds 1,000,000 entries
// (goal: 20,000 requests/s or better), and a 1,000,000-line file imported into an empty list
// (goal: well under a minute). Each request writes its entry, statistics and log line.
#include "entry_bench_support.h"

#include "views/import.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace orv;
using namespace orv::bench;

namespace {

constexpr int kEntries = 1'000'000;
constexpr int kLinesPerRun = 10'000;

std::string member(long n) {
    return "member" + std::to_string(n) + "@example.com";
}

// A list of 1,000,000 entries in 20 groups, in scattered address order, made once per process.
struct MillionList {
    TempFolder home{"import_bench"};
    std::string folder = home.path + "DB/";
    MillionList() {
        createDatabase(folder);
        fillEntries(folder, kEntries, [](int i) {
            return std::pair{member((i * 7919LL) % kEntries), "group" + std::to_string(i % 20)};
        });
    }
};

MillionList &millionList() {
    static MillionList m;
    return m;
}

// Lines of new addresses, a few existing ones and a few refused ones among them, as real files have.
std::vector<std::string> importLines(long first, int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 1)
            lines.push_back(member((first + i) % kEntries)); // already in the list
        else if (i % 500 == 3)
            lines.push_back("broken address" + std::to_string(i) + "@example.com"); // refused by the check
        else
            lines.push_back("New.Person" + std::to_string(first + i) + "@Example.org");
    }
    return lines;
}

// Imports runs of new addresses through the import's loop (the group check, insertentry, batches).
void importRuns(benchmark::State &state, const std::string &home, const std::string &folder) {
    ListSession s(home, folder);
    views::Importer importer(*s.ops, s.progress);
    views::ImportOptions o;
    o.reason = views::Importer::reasonFor("members.txt");
    o.defaultGroup = "group3";
    o.showSummary = false;
    long next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = importLines(next, kLinesPerRun);
        next += kLinesPerRun;
        state.ResumeTiming();
        auto r = importer.Importfile(lines, o);
        if (r.processed != kLinesPerRun)
            state.SkipWithError("lines not processed");
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerRun);
}

void BM_InsertEntryOnMillionList(benchmark::State &state) {
    MillionList &m = millionList();
    importRuns(state, m.home.path, m.folder);
}
BENCHMARK(BM_InsertEntryOnMillionList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The limit the import is measured against: a raw loop of prepared statements doing the same
// lookup and insert on the same entries table (schema, indexes, page cache of the program's
// connection), committed every 20,000 rows: no statistics, no log, no checks. Run on the list
// of 1,000,000 entries and on a list that starts empty, beside the import on each.
void rawLoop(benchmark::State &state, const std::string &folder, long &next) {
    sqlite3 *db = listdb::openFileConnection(folder + "mailist.DAT", false);
    listdb::exec(db, std::string("PRAGMA journal_mode=") + listdb::kJournalMode);
    listdb::exec(db, "PRAGMA cache_size=-" + std::to_string(listdb::kEntriesCacheKiB));
    {
        listdb::Statement find(db, "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE "
                                   "ORDER BY \"Index\" LIMIT 1");
        listdb::Statement ins(db,
                              "INSERT INTO mailist (Item, Category, Bounces, SendRights, Status, NewUser, "
                              "SearchHit, Tagged, PlainText, InsertDate) "
                              "VALUES (?1, ?2, 0, 1, -1, 1, 0, 0, 0, '2024-05-01 10:00:00')");
        for (auto _ : state) {
            state.PauseTiming();
            auto lines = importLines(next, kLinesPerRun);
            next += kLinesPerRun;
            state.ResumeTiming();
            int inBatch = 0;
            listdb::exec(db, "BEGIN IMMEDIATE");
            for (const auto &line : lines) {
                find.bind(1, line);
                bool found = find.step();
                find.reset();
                if (!found) {
                    ins.bindAll(line, "group3");
                    ins.run();
                    ins.reset();
                }
                if (++inBatch == 20000) {
                    listdb::exec(db, "COMMIT; BEGIN IMMEDIATE");
                    inBatch = 0;
                }
            }
            listdb::exec(db, "COMMIT");
        }
    }
    listdb::closeConnection(db);
    state.SetItemsProcessed(state.iterations() * kLinesPerRun);
}

void BM_RawLoopOnMillionList(benchmark::State &state) {
    static long next = 50'000'000;
    rawLoop(state, millionList().folder, next);
}
BENCHMARK(BM_RawLoopOnMillionList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A list that starts empty: each benchmark fills its own from nothing.
struct EmptyList {
    TempFolder home;
    std::string folder = home.path + "DB/";
    explicit EmptyList(const char *name) : home(name) { createDatabase(folder); }
};

void BM_RawLoopOnEmptyList(benchmark::State &state) {
    static EmptyList list("raw_empty_bench");
    static long next = 0;
    rawLoop(state, list.folder, next);
}
BENCHMARK(BM_RawLoopOnEmptyList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_InsertEntryOnEmptyList(benchmark::State &state) {
    static EmptyList list("import_empty_bench");
    importRuns(state, list.home.path, list.folder);
}
BENCHMARK(BM_InsertEntryOnEmptyList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A file of 1,000,000 addresses written once; each run imports it into a fresh empty list through
// the import dialog's OK (reading the file, the group check, the loop, the closing save).
struct MillionLineFile {
    TempFolder home{"import_file_bench"};
    std::string file = home.path + "members.txt";
    MillionLineFile() {
        std::ofstream out(file);
        for (int i = 0; i < kEntries; ++i)
            out << "person" << (i * 7919LL) % kEntries << "@example.com\n";
    }
};

void BM_ImportMillionLineFile(benchmark::State &state) {
    static MillionLineFile f;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = f.home.path + "DB" + std::to_string(++run) + "/";
        createDatabase(folder);
        auto s = std::make_unique<ListSession>(f.home.path, folder);
        views::Importer importer(*s->ops, s->progress);
        importer.SaveDatabase = [&] { s->db.flush(); };
        views::ImportRequest req;
        req.file = f.file;
        req.group = "group3";
        state.ResumeTiming();
        views::ImportResult r;
        importer.btnOKClick(req, &r);
        state.PauseTiming();
        if (r.processed != kEntries || s->db.countEntries() != kEntries)
            state.SkipWithError("file not imported whole");
        s.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ImportMillionLineFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
