// Requests through the import path: insertentry on a list that already holds 1,000,000 entries
// (goal: 20,000 requests/s or better) and on one that starts empty, each beside the raw loop that is
// its limit (goal: 70% of it), and a 1,000,000-line file imported into an empty list (goal: well
// under a minute). Each request writes its entry, statistics and log line.
#include "entry_bench_support.h"

#include "core/dates.h"
#include "views/import.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>

using namespace orv;
using namespace orv::bench;

namespace {

constexpr int kEntries = 1'000'000;
// Lines per run: as many as the raw loop commits at once and the import writes in a batch at most.
constexpr int kLinesPerRun = 20'000;

std::string member(long n) {
    return "member" + std::to_string(n) + "@example.com";
}

// A list of 1,000,000 entries in 20 groups, in scattered address order, made once per process, and a
// copy of it for the raw loop, so that neither run finds its pages dropped from its cache by the
// other's writes.
struct MillionList {
    TempFolder home{"import_bench"};
    std::string folder = home.path + "DB/";
    std::string rawFolder = home.path + "RawDB/";
    MillionList() {
        createDatabase(folder);
        fillEntries(folder, kEntries, [](int i) {
            return std::pair{member((i * 7919LL) % kEntries), "group" + std::to_string(i % 20)};
        });
        copyDatabase(folder, rawFolder);
        ::sync();
    }
};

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

// The limit the import is measured against: a raw loop of prepared statements doing the same
// lookup and insert on the same entries table (schema, indexes, journal, sync level and page cache
// of the program's connection), committed every 20,000 rows: no statistics, no log, no checks. It
// looks up as the import does (address and group) and writes the very row the import writes for an
// address-only line (the import's reason in Comments, empty name fields, the insert date), so that
// the two differ in the program's work only.
class RawLoop {
public:
    RawLoop(const std::string &folder, const std::string &reason)
        : db_(withProgramSettings(listdb::openFileConnection(folder + "mailist.DAT", false))),
          find_(db_.get(), kFind), ins_(db_.get(), kInsert), reason_(reason) {}

    void run(const std::vector<std::string> &lines) {
        const std::string date = core::getdatetimestring(core::systemClock());
        int inBatch = 0;
        listdb::exec(db_, "BEGIN IMMEDIATE");
        for (const auto &line : lines) {
            find_.bindNoCopy(1, line).bindNoCopy(2, kGroup);
            bool found = find_.step();
            find_.reset();
            if (!found) {
                ins_.bindNoCopy(1, line).bindNoCopy(2, kGroup).bindNoCopy(3, reason_).bindNoCopy(4, date);
                ins_.run();
                ins_.reset();
            }
            if (++inBatch == kRawBatch) {
                listdb::exec(db_, "COMMIT; BEGIN IMMEDIATE");
                inBatch = 0;
            }
        }
        listdb::exec(db_, "COMMIT");
    }

private:
    static constexpr int kRawBatch = 20'000;
    static constexpr const char *kGroup = "group3"; // the import's default group below
    // The import's lookup with the default settings (several groups per address): address and group.
    static constexpr const char *kFind = "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE "
                                         "AND Category = ?2 COLLATE NOCASE ORDER BY \"Index\" LIMIT 1";
    static constexpr const char *kInsert =
        "INSERT INTO mailist (Item, Category, Bounces, Comments, Name, Salutation, SendRights, Surname, "
        "Company, Address, City, State, ZIP, Country, LastBounce, Status, NewUser, SearchHit, Tagged, "
        "PlainText, InsertDate) "
        "VALUES (?1, ?2, 0, ?3, '', '', 1, '', '', '', '', '', '', '', NULL, -1, 1, 0, 0, 0, ?4)";
    static sqlite3 *withProgramSettings(sqlite3 *db) {
        listdb::exec(db, std::string("PRAGMA journal_mode=") + listdb::kListJournalMode);
        listdb::exec(db, std::string("PRAGMA synchronous=") + listdb::kSynchronous);
        listdb::exec(db, "PRAGMA cache_size=-" + std::to_string(listdb::kEntriesCacheKiB));
        return db;
    }
    listdb::Connection db_;
    listdb::Statement find_, ins_;
    std::string reason_;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs of kLinesPerRun lines through the import's loop (the group check, insertentry, batches) on one
// list and through the raw loop on another of the same content, taking turns run by run so that
// changes of the machine's load fall on both. The time of the import is the benchmark's; the
// counters give the raw loop's rate and the import's share of it.
void importAgainstRaw(benchmark::State &state, const std::string &home, const std::string &folder,
                      const std::string &rawFolder) {
    using Clock = std::chrono::steady_clock;
    ListSession s(home, folder);
    views::Importer importer(*s.ops, s.progress);
    views::ImportOptions o;
    o.reason = views::Importer::reasonFor("members.txt");
    o.defaultGroup = "group3";
    o.showSummary = false;
    RawLoop raw(rawFolder, o.reason);
    static long next = 0;
    double importSeconds = 0, rawSeconds = 0, importCpu = 0, rawCpu = 0;
    for (auto _ : state) {
        auto lines = importLines(next, kLinesPerRun);
        auto rawLines = importLines(next + 500'000'000, kLinesPerRun);
        next += kLinesPerRun;
        auto t0 = Clock::now();
        const double c0 = cpuSeconds();
        auto r = importer.Importfile(lines, o);
        auto t1 = Clock::now();
        const double c1 = cpuSeconds();
        raw.run(rawLines);
        auto t2 = Clock::now();
        const double c2 = cpuSeconds();
        importCpu += c1 - c0;
        rawCpu += c2 - c1;
        if (r.processed != kLinesPerRun)
            state.SkipWithError("lines not processed");
        const double importRun = std::chrono::duration<double>(t1 - t0).count();
        importSeconds += importRun;
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(importRun);
    }
    const double lines = static_cast<double>(state.iterations()) * kLinesPerRun;
    state.counters["import_per_s"] = lines / importSeconds;
    state.counters["raw_per_s"] = lines / rawSeconds;
    state.counters["share_of_raw"] = rawSeconds / importSeconds;
    // The same in processor time: what is left of the difference is waiting (disk syncs, the machine).
    state.counters["cpu_share_of_raw"] = rawCpu / importCpu;
}

void BM_ImportAgainstRawOnMillionList(benchmark::State &state) {
    static MillionList m;
    importAgainstRaw(state, m.home.path, m.folder, m.rawFolder);
}
BENCHMARK(BM_ImportAgainstRawOnMillionList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// Two lists that start empty: the import fills one, the raw loop the other.
void BM_ImportAgainstRawOnEmptyList(benchmark::State &state) {
    static TempFolder home("import_empty_bench");
    const std::string folder = home.path + "DB/", rawFolder = home.path + "RawDB/";
    createDatabase(folder);
    createDatabase(rawFolder);
    importAgainstRaw(state, home.path, folder, rawFolder);
}
BENCHMARK(BM_ImportAgainstRawOnEmptyList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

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
