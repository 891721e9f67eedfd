// The folder scan over a Maildir list folder: n messages of mixed outcomes (requests, bounces,
// automatic replies, member questions nobody handles) delivered into the folder, one full pass with
// the scan journal that moves every handled message to another folder; messages per second, and the
// peak memory the pass added (which must not grow with the folder's size).
#include "core/clock.h"
#include "incoming/acknowledgement.h"
#include "incoming/outbox/outbox.h"
#include "incoming/scan/folder_scan.h"
#include "scan_bench_support.h"
#include "store/maildir_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace orv;

std::string message(int i) {
    return bench::scanMessage(i, "scan");
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Arg 1: 0 the pass as a scan runs it (log lines through the outbox); 1 acknowledgements on as
// well, written into the outbox with each request and taken out after the commit by a send that
// takes every e-mail (so the outbox is measured, not a transport); -1 without the outbox (each
// message's lines written as it is handled), the yardstick of what the outbox costs.
void BM_ScanMaildirFolder(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const bool acks = state.range(1) > 0, withOutbox = state.range(1) >= 0;
    bench::TempFolder temp("scan_bench");
    const std::string folder = temp.path + "DB/";
    bench::ScanSession list(temp.path, folder);
    core::Settings &s = list.settings;
    incoming::Outbox outbox(list.db.handle(), folder, [] { return std::int64_t{1'800'000'000}; });
    incoming::Acknowledgements acknowledgements(s, list.logs, nullptr);
    acknowledgements.queueIn(&outbox);
    if (acks) {
        s.SubAcknowledgement = s.UnsubAcknowledgement = true;
        list.ops->services().SendAcknowledgement = acknowledgements.sender();
    }
    int sent = 0;
    store::MaildirStore store(temp.path + "Mail");
    store.createFolder("", "Lists");
    store.createFolder("", "Done");
    long added = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            std::ofstream(store.folderPath("Lists") + "new/" + std::to_string(1700000000 + i) + ".M" +
                          std::to_string(round) + "P1.bench")
                << message(round * n + i);
        }
        ++round;
        incoming::ScanJournal journal(list.db.handle(), folder, 1'800'000'000, &list.stats);
        long before = peakKb();
        state.ResumeTiming();
        incoming::ScanServices services{s, list.logs, list.op, core::systemClock(), store, list.classifier};
        services.journal = &journal;
        if (withOutbox) {
            services.batchCommitting = [&] { outbox.addBlocks(list.logs.takeRunBlocks()); };
            services.batchEnded = [&](bool committed) {
                if (committed)
                    sent += outbox.flush(list.logs, [](const incoming::OutboxMail &) { return true; }).sent;
            };
        }
        incoming::ScanCounts c = incoming::FolderScan(services).OpenBtnClick(true);
        if (withOutbox)
            outbox.settle(); // as a scan's end does
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        added = std::max(added, peakKb() - before);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
    state.counters["acks_sent"] = sent;
}
BENCHMARK(BM_ScanMaildirFolder)
    ->Args({10000, -1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// A /proc/self/status figure in kB.
long statusKb(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// One pass over n messages in a child process of its own (so no earlier pass's heap counts): the
// memory the pass added, in kB: the peak resident size during the pass (the peak is reset just
// before it) less the resident size before it. Every message is written into the folder first.
long passMemoryKb(int n) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        long added = -1;
        {
            bench::TempFolder temp("scan_memory_bench");
            const std::string folder = temp.path + "DB/";
            bench::ScanSession list(temp.path, folder);
            core::Settings &s = list.settings;
            store::MaildirStore store(temp.path + "Mail");
            store.createFolder("", "Lists");
            store.createFolder("", "Done");
            for (int i = 0; i < n; ++i)
                std::ofstream(store.folderPath("Lists") + "new/" + std::to_string(1700000000 + i) +
                              ".M0P1.bench")
                    << message(i);
            incoming::ScanJournal journal(list.db.handle(), folder, 1'800'000'000);
            std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak resident size
            long before = statusKb("VmRSS:");
            incoming::ScanServices services{s,     list.logs,      list.op, core::systemClock(),
                                            store, list.classifier};
            services.journal = &journal;
            incoming::ScanCounts c = incoming::FolderScan(services).OpenBtnClick(true);
            int seen = 0;
            for (const auto &[outcome, count] : c.outcomes)
                seen += count;
            if (c.completed && seen == n)
                added = statusKb("VmHWM:") - before;
        }
        ssize_t w = ::write(out[1], &added, sizeof added);
        ::_exit(w == sizeof added ? 0 : 1);
    }
    ::close(out[1]);
    long added = -1;
    if (::read(out[0], &added, sizeof added) != sizeof added)
        added = -1;
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return added;
}

// The memory of a pass must not grow with the folder: 10,000 and 100,000 messages in turns.
void BM_ScanMemoryFlat(benchmark::State &state) {
    long small = 0, large = 0;
    for (auto _ : state) {
        long a = passMemoryKb(10000), b = passMemoryKb(100000);
        if (a < 0 || b < 0) {
            state.SkipWithError("a pass failed");
            return;
        }
        small = std::max(small, a);
        large = std::max(large, b);
        std::fprintf(stderr, "pass added: 10,000 messages %.1f MB, 100,000 messages %.1f MB\n", a / 1024.0,
                     b / 1024.0);
    }
    state.counters["added_MB_10000"] = small / 1024.0;
    state.counters["added_MB_100000"] = large / 1024.0;
}
BENCHMARK(BM_ScanMemoryFlat)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
