// Two programs on one database at once (the shared use): two imports, and adds, removals and
// bounces beside them. Every request is in the list, the statistics and the change log exactly once,
// and every program ends with success; the group list keeps the groups both imports added.
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace orv::test;

namespace {
long long one(sqlite3 *db, const std::string &sql) {
    sqlite3_stmt *st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

void writeAddresses(const std::string &file, const std::string &prefix, int count) {
    std::ofstream out(file);
    for (int i = 0; i < count; ++i)
        out << prefix << i << "@example.com\n";
}

// How many "ADD"/"REMOVE" lines of log.txt name each address.
std::map<std::string, int> logged(const TempDir &home, const std::string &verb) {
    std::map<std::string, int> n;
    for (const auto &line : home.lines("DB/log.txt")) {
        size_t at = line.find(verb + " ");
        if (at == std::string::npos)
            continue;
        size_t from = at + verb.size() + 1;
        n[line.substr(from, line.find(' ', from) - from)]++;
    }
    return n;
}
} // namespace

TEST(CliConcurrency, TwoProgramsWritingAtOnceLoseNothing) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "add", "first@example.com", "--group", "news"}).exitCode, 0);
    writeAddresses(home.file("pre.txt"), "p", 40);
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "import", home.file("pre.txt"), "--group", "news"}).exitCode,
              0);

    const int perImport = 15000;
    writeAddresses(home.file("a.txt"), "a", perImport);
    writeAddresses(home.file("b.txt"), "b", perImport);
    pid_t a = startOrvantis(home.path(), {"--yes", "import", home.file("a.txt"), "--group", "cats"}, "",
                            home.file("a.err"));
    pid_t b = startOrvantis(home.path(), {"--yes", "import", home.file("b.txt"), "--group", "dogs"}, "",
                            home.file("b.err"));
    // Interactive requests of a third program while both imports write.
    const int adds = 20, removals = 10, bounces = 10;
    for (int i = 0; i < adds; ++i) {
        auto r =
            runOrvantis(home.path(), {"add", "c" + std::to_string(i) + "@example.com", "--group", "news"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        if (i < removals) {
            r = runOrvantis(home.path(), {"remove", "p" + std::to_string(i) + "@example.com"});
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        if (i < bounces) {
            r = runOrvantis(home.path(), {"bounce", "p" + std::to_string(20 + i) + "@example.com"});
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        }
    }
    EXPECT_EQ(waitOrvantis(a), 0) << home.read("a.err");
    EXPECT_EQ(waitOrvantis(b), 0) << home.read("b.err");

    const long long subscribes = 1 + 40 + 2 * perImport + adds;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(home.file("check.db").c_str(), &db), SQLITE_OK);
    for (const char *t : {"mailist", "mailstat", "mailsubs"})
        sqlite3_exec(db, ("ATTACH '" + home.file("DB/") + t + ".DAT' AS " + t).c_str(), nullptr, nullptr,
                     nullptr);
    EXPECT_EQ(one(db, "SELECT count(*) FROM mailist"), subscribes - removals);
    EXPECT_EQ(one(db, "SELECT count(*) FROM (SELECT Item FROM mailist GROUP BY Item HAVING count(*) > 1)"),
              0);
    EXPECT_EQ(one(db, "SELECT count(*) FROM mailist WHERE Bounces = 1"), bounces);
    EXPECT_EQ(one(db, "SELECT sum(Subscribes) FROM mailstat"), subscribes);
    EXPECT_EQ(one(db, "SELECT sum(Unsubscribes) FROM mailstat"), removals);
    EXPECT_EQ(one(db, "SELECT sum(Bounces) FROM mailstat"), bounces);
    EXPECT_EQ(one(db, "SELECT sum(Count) FROM mailsubs"), subscribes);
    EXPECT_EQ(one(db, "SELECT sum(Count) FROM mailsubs WHERE Category = 'cats'"), perImport);
    EXPECT_EQ(one(db, "SELECT sum(Count) FROM mailsubs WHERE Category = 'dogs'"), perImport);
    sqlite3_close(db);

    auto added = logged(home, "ADD");
    EXPECT_EQ(added.size(), static_cast<size_t>(subscribes));
    for (const auto &[address, times] : added)
        EXPECT_EQ(times, 1) << address;
    EXPECT_EQ(logged(home, "REMOVE").size(), static_cast<size_t>(removals));
    // Each import added its new group to the shared group list; neither write lost the other's.
    auto groups = home.lines("DB/Cats.txt");
    for (const char *g : {"cats", "dogs", "news"})
        EXPECT_NE(std::find(groups.begin(), groups.end(), g), groups.end()) << g;
    EXPECT_FALSE(home.exists("DB/Errors.txt")) << home.read("DB/Errors.txt");
}

// The list files of the settings folder are written whole by every program that saves its settings:
// removals adding to the blocked list (Never.txt) in two programs at once, and `config set` rewriting
// the lists beside them, keep every program's additions and the file's own items.
TEST(CliConcurrency, ListFilesKeepWhatAnotherProgramAdded) {
    TempDir home;
    ASSERT_EQ(runOrvantis(home.path(), {"config", "set", "AddUnsubscribers", "true"}).exitCode, 0);
    home.write("Config/Except.txt", "spam\n");
    const int rounds = 12;
    writeAddresses(home.file("pre.txt"), "p", 2 * rounds);
    ASSERT_EQ(runOrvantis(home.path(), {"--yes", "import", home.file("pre.txt"), "--group", "news"}).exitCode,
              0);
    const auto blockedBefore = home.lines("Config/Never.txt"); // the default items
    for (int i = 0; i < rounds; ++i) {
        std::vector<pid_t> running;
        running.push_back(
            startOrvantis(home.path(), {"remove", "p" + std::to_string(2 * i) + "@example.com"}));
        running.push_back(
            startOrvantis(home.path(), {"remove", "p" + std::to_string(2 * i + 1) + "@example.com"}));
        running.push_back(
            startOrvantis(home.path(), {"config", "set", "AutoScanDelayedTime", std::to_string(10 + i)}));
        for (pid_t pid : running)
            EXPECT_EQ(waitOrvantis(pid), 0);
    }
    auto never = home.lines("Config/Never.txt");
    EXPECT_EQ(never.size(), blockedBefore.size() + 2 * rounds);
    for (const auto &item : blockedBefore)
        EXPECT_NE(std::find(never.begin(), never.end(), item), never.end()) << item;
    for (int i = 0; i < 2 * rounds; ++i)
        EXPECT_NE(std::find(never.begin(), never.end(), "p" + std::to_string(i) + "@example.com"),
                  never.end())
            << i;
    EXPECT_EQ(home.lines("Config/Except.txt"), std::vector<std::string>{"spam"});
}
