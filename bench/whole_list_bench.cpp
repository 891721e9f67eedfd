// Whole-list commands on 1,000,000 entries (goal: seconds, not minutes): merging all groups, resetting
// every bounce count and the exception clean-up. Each run works on a fresh copy of one list.
#include "entry_bench_support.h"

#include "views/whole_list_commands.h"

#include <benchmark/benchmark.h>

using namespace orv;
using namespace orv::bench;

namespace {

constexpr int kEntries = 1'000'000;

// 700,000 addresses: most in one group, every fourth also in a second one and every tenth in
// "Default" too; one address in 1,000 holds an exception text.
struct SharedList {
    TempFolder home{"whole_list_bench"};
    std::string pristine = home.path + "Pristine/";
    SharedList() {
        createDatabase(pristine);
        fillEntries(
            pristine, kEntries,
            [](int i) {
                // Entries from 700,000 on map back onto the first 700,000 addresses as second
                // memberships: i = 700,003 gives a = 3 * 7 / 3 = 7, so user7 also joins "news", or
                // "Default" when a is a multiple of ten.
                long a = i < 700'000 ? i : (i - 700'000) * 7 / 3;
                std::string item = (a % 1000 == 17 ? "x__" : "user") + std::to_string(a) + "@example.com";
                std::string group =
                    i < 700'000 ? "group" + std::to_string(a % 20) : (a % 10 == 0 ? "Default" : "news");
                return std::pair{item, group};
            },
            3);
    }
};

SharedList &shared() {
    static SharedList s;
    return s;
}

enum class Command { Merge, ResetBounces, ScanExceptions };

void runCommand(benchmark::State &state, Command which) {
    SharedList &list = shared();
    const std::string folder = list.home.path + "DB/";
    for (auto _ : state) {
        // Copying the pristine list and opening the session stay out of the timing, so only the
        // command is measured.
        state.PauseTiming();
        copyDatabase(list.pristine, folder);
        auto s = std::make_unique<ListSession>(list.home.path, folder);
        s->settings.Except = {"__", "hotmial"};
        views::WholeListCommands cmd(*s->ops, s->progress);
        cmd.SaveDatabase = [&] { s->db.flush(); };
        state.ResumeTiming();
        bool ok = true;
        int deleted = 0;
        switch (which) {
        case Command::Merge:
            ok = cmd.MergeAllCategories1Click();
            break;
        case Command::ResetBounces:
            ok = cmd.ResetBounceCountforallEntries1Click();
            break;
        case Command::ScanExceptions:
            deleted = cmd.ScanDBForExceptions();
            break;
        }
        state.PauseTiming();
        // Merging must leave one entry per distinct address, 700,000, and the clean-up must delete
        // at least one of the "x__" addresses.
        if (!ok || (which == Command::Merge && s->db.countEntries() != 700'000) ||
            (which == Command::ScanExceptions && deleted == 0))
            state.SkipWithError("wrong result");
        // The session closes while timing is paused and before the next iteration's copy
        // overwrites the folder.
        s.reset();
        state.ResumeTiming();
    }
    // Every run counts all 1,000,000 entries as items, whatever the command changed.
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_MergeGroups(benchmark::State &state) {
    runCommand(state, Command::Merge);
}
void BM_ResetBounces(benchmark::State &state) {
    runCommand(state, Command::ResetBounces);
}
void BM_ScanExceptions(benchmark::State &state) {
    runCommand(state, Command::ScanExceptions);
}
// Wall time over three runs, since each run first copies the whole million-entry list.
BENCHMARK(BM_MergeGroups)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ResetBounces)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ScanExceptions)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
