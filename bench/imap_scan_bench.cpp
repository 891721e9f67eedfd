// A scan pass over IMAP: n list messages of mixed outcomes (requests, bounces, automatic replies,
// questions nobody handles) in a private Dovecot's list folder, read, classified with the scan
// journal and the handled ones moved, over one connection (goal: 10,000 under 30 s). Its baseline,
// in alternating rounds: the same IMAP traffic alone (the same read-ahead FETCHes and one MOVE per
// journal batch through the same connection class, nothing classified), so the ratio shows what the
// program adds to what the server costs. Each round gets a fresh server holding the same messages.
#include "core/clock.h"
#include "incoming/scan/folder_scan.h"
#include "scan_bench_support.h"
#include "store/imap_store.h"
#include "support/dovecot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {
using namespace orv;

std::string message(int i) {
    return bench::scanMessage(i, "imap");
}

// A server for one round, as the tests' fixture configures it (Dovecot's own fsync rules): the list
// folder filled with messages first..first+n-1.
std::unique_ptr<test::Dovecot> serverWith(int first, int n) {
    auto imap = std::make_unique<test::Dovecot>();
    imap->deliver("Done", message(first - 1));
    for (int i = 0; i < n; ++i)
        imap->deliver("Lists", message(first + i));
    return imap;
}

store::ImapAccount accountOf(const test::Dovecot &imap) {
    store::ImapAccount account;
    account.host = "127.0.0.1";
    account.port = imap.tlsPort();
    account.user = test::Dovecot::user();
    account.password = test::Dovecot::password();
    account.caFile = imap.caFile();
    return account;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The IMAP traffic of a pass alone: list, read ahead in the store's batches, move four in five
// messages (the handled share) in batches of 2,000.
double trafficAlone(const test::Dovecot &imap) {
    auto start = std::chrono::steady_clock::now();
    store::ImapStore store(accountOf(imap));
    std::vector<store::StoreItem> items = store.items("Lists");
    std::vector<std::string> batch, handled;
    size_t n = 0;
    for (size_t i = items.size(); i >= 1; --i) {
        batch.push_back(items[i - 1].id);
        if (batch.size() == store.readAhead() || i == 1) {
            for (auto &bytes : store.readItems("Lists", batch))
                n += bytes ? bytes->size() : 0;
            batch.clear();
        }
        if (i % 5 != 0)
            handled.push_back(items[i - 1].id);
        if (handled.size() == 2000 || i == 1) {
            store.moveItems("Lists", handled, "Done");
            handled.clear();
        }
    }
    benchmark::DoNotOptimize(n);
    return seconds(start);
}

void BM_ImapScanPass(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    bench::TempFolder temp("imap_scan_bench");
    const std::string folder = temp.path + "DB/";
    bench::ScanSession list(temp.path, folder);
    core::Settings &s = list.settings;
    incoming::ScanJournal journal(list.db.handle(), folder, 1'800'000'000);

    std::vector<double> scans, alone;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn, ++round) {
            state.PauseTiming();
            // New messages every round: the journal knows the old ones.
            auto imap = serverWith(1 + round * (count + 1), count);
            state.ResumeTiming();
            if (turn == 1) {
                alone.push_back(trafficAlone(*imap));
                std::fprintf(stderr, "round %d: traffic alone %.2f s\n", round + 1, alone.back());
                continue;
            }
            auto start = std::chrono::steady_clock::now();
            store::ImapStore store(accountOf(*imap)); // one connection for the pass
            incoming::ScanServices services{s,     list.logs,      list.op, core::systemClock(),
                                            store, list.classifier};
            services.journal = &journal;
            incoming::ScanCounts c = incoming::FolderScan(services).OpenBtnClick(true);
            scans.push_back(seconds(start));
            std::fprintf(stderr, "round %d: scan %.2f s\n", round + 1, scans.back());
            int seen = 0;
            for (const auto &[outcome, n] : c.outcomes)
                seen += n;
            if (!c.completed || seen != count ||
                store.items("Lists").size() != static_cast<size_t>(count / 5))
                state.SkipWithError("the pass did not read and move every message");
        }
    }
    std::sort(scans.begin(), scans.end());
    std::sort(alone.begin(), alone.end());
    state.counters["scan_s"] = scans.empty() ? 0 : scans[scans.size() / 2];
    state.counters["traffic_alone_s"] = alone.empty() ? 0 : alone[alone.size() / 2];
    state.counters["scan_msgs_per_s"] = scans.empty() ? 0 : count / scans[scans.size() / 2];
    state.counters["scan_per_traffic"] =
        alone.empty() ? 0 : scans[scans.size() / 2] / alone[alone.size() / 2];
}
// Each iteration is a pair of rounds: the scan, then the traffic alone; medians reported.
BENCHMARK(BM_ImapScanPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
