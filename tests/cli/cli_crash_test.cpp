// Killing the program (kill -9) in the middle of its work never leaves the list half-written: after
// every kill the statistics count exactly the entries the table holds, and the list opens whole.
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <thread>

using namespace orv::test;

namespace {
struct Figures {
    long long entries = -1, daySubscribes = -1, groupSubscribes = -1;
};

long long one(sqlite3 *db, const char *sql) {
    sqlite3_stmt *st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The list's figures read straight from the table files (a killed commit's journals are rolled back
// or dropped by this reading, as by the next program).
Figures figures(const TempDir &home) {
    TempDir scratch;
    Figures f;
    sqlite3 *db = nullptr;
    if (sqlite3_open(scratch.file("check.db").c_str(), &db) == SQLITE_OK) {
        for (const char *t : {"mailist", "mailstat", "mailsubs"}) {
            std::string sql = "ATTACH '" + home.file("DB/") + t + ".DAT' AS " + t;
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        f.entries = one(db, "SELECT count(*) FROM mailist");
        f.daySubscribes = one(db, "SELECT coalesce(sum(Subscribes), 0) FROM mailstat");
        f.groupSubscribes = one(db, "SELECT coalesce(sum(Count), 0) FROM mailsubs");
    }
    sqlite3_close(db);
    return f;
}

void writeAddresses(const std::string &file, int round, int count) {
    std::ofstream out(file);
    for (int i = 0; i < count; ++i)
        out << "r" << round << "n" << i << "@example.com\n";
}

struct CliCrash : ::testing::Test {
    TempDir home;
    void SetUp() override {
        auto r = runOrvantis(home.path(), {"--yes", "add", "first@example.com", "--group", "news"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};
} // namespace

// Imports killed at random moments while they write (each run commits several batches); at least
// 50 kills, each followed by the check. The kill falls anywhere within the time an uninterrupted run
// took last, so a fast machine kills as often as a slow one. Bounded: 50 kills or 300 seconds.
TEST_F(CliCrash, KilledImportsLeaveStatisticsEqualToEntries) {
    constexpr int kLines = 50000; // batches commit every 20,000 lines or half a second
    std::mt19937 rng(12345);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int kills = 0, rounds = 0;
    long long runMs = 0;
    long long before = figures(home).entries;
    bool grewInSomeKilledRound = false;
    while (kills < 50 && std::chrono::steady_clock::now() < deadline) {
        const std::string file = home.file("import.txt");
        writeAddresses(file, rounds++, kLines);
        const auto started = std::chrono::steady_clock::now();
        pid_t pid = startOrvantis(home.path(), {"--yes", "import", file, "--group", "news"});
        if (runMs > 0) { // the first run goes uninterrupted and sets the time
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<long long>(20, runMs)(rng)));
            ::kill(pid, SIGKILL);
        }
        int code = waitOrvantis(pid);
        if (code != -SIGKILL)
            runMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          started)
                        .count();
        Figures f = figures(home);
        ASSERT_EQ(f.daySubscribes, f.entries) << "round " << rounds << " exit " << code;
        ASSERT_EQ(f.groupSubscribes, f.entries) << "round " << rounds << " exit " << code;
        if (code == -SIGKILL) {
            ++kills;
            if (f.entries > before)
                grewInSomeKilledRound = true;
        }
        before = f.entries;
    }
    EXPECT_GE(kills, 50);
    EXPECT_TRUE(grewInSomeKilledRound); // kills did land inside imports that were writing
    // The list still opens and takes requests.
    auto r = runOrvantis(home.path(), {"add", "last@example.com", "--group", "news"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Figures f = figures(home);
    EXPECT_EQ(f.daySubscribes, f.entries);
}

namespace {
std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the command and kills it after a random pause until it has been killed `wanted` times (a run
// that ends before its kill counts as a run, not a kill), at most `attempts` runs; checks the list
// after each run and returns the number of kills.
template <class Check>
int killRepeatedly(const TempDir &home, const std::vector<std::string> &args, int wanted, int attempts,
                   Check check) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> pause(5, 250);
    int kills = 0;
    for (int i = 0; i < attempts && kills < wanted; ++i) {
        pid_t pid = startOrvantis(home.path(), args);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        ::kill(pid, SIGKILL);
        if (waitOrvantis(pid) == -SIGKILL)
            ++kills;
        check(i);
    }
    return kills;
}
} // namespace

// Optimising (a repair, then a rebuild of every file) and repairing a damaged entries table, killed
// again and again: the list is whole after each kill: the tables hold every entry, or the damaged
// file is still there untouched for the next repair, never a part of a rebuilt one.
TEST_F(CliCrash, KilledOptimiseAndRepairLeaveTheListWhole) {
    writeAddresses(home.file("import.txt"), 0, 30000);
    ASSERT_EQ(
        runOrvantis(home.path(), {"--yes", "import", home.file("import.txt"), "--group", "news"}).exitCode,
        0);
    const Figures whole = figures(home);
    ASSERT_EQ(whole.entries, 30001);
    int kills = killRepeatedly(home, {"--yes", "db", "optimize"}, 8, 40, [&](int i) {
        Figures f = figures(home);
        ASSERT_EQ(f.entries, whole.entries) << "optimize kill " << i;
        ASSERT_EQ(f.daySubscribes, whole.entries) << "optimize kill " << i;
    });
    EXPECT_GE(kills, 8);

    // Damage a page in the middle of the entries table; an uninterrupted repair of a copy tells how
    // many rows a repair keeps.
    const std::string table = home.file("DB/mailist.DAT");
    {
        std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fileBytes(table).size() / 2 / 4096 * 4096));
        f << std::string(4096, '\x5a');
    }
    const std::string damaged = fileBytes(table);
    TempDir reference;
    std::system(("cp -r '" + home.path() + ".' '" + reference.path() + "'").c_str());
    std::system(("sed -i 's|" + home.path() + "|" + reference.path() + "|g' '" + reference.path() +
                 "Config/Settings.ini' 2>/dev/null")
                    .c_str());
    ASSERT_EQ(runOrvantis(reference.path(), {"--yes", "db", "repair"}).exitCode, 0);
    const long long kept = figures(reference).entries;
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, whole.entries);

    kills = killRepeatedly(home, {"--yes", "db", "repair"}, 8, 40, [&](int i) {
        if (fileBytes(table) == damaged)
            return; // not rebuilt yet: the damaged file is untouched
        ASSERT_EQ(figures(home).entries, kept) << "repair kill " << i;
    });
    EXPECT_GE(kills, 8);
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "db", "repair"}).exitCode, 0);
    EXPECT_EQ(figures(home).entries, kept);
    EXPECT_EQ(runOrvantis(home.path(), {"list"}).exitCode, 0);
}
