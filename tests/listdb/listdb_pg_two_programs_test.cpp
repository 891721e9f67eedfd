// Two programs on two homes working one PostgreSQL list at the same time: every request takes
// effect once (none lost, none doubled, also when both add the same addresses), and the statistics
// equal the entries' changes.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kOwn = 2000;   // addresses of each program's own
constexpr int kShared = 500; // addresses both programs add

std::string own(int program, int i) {
    return "p" + std::to_string(program) + "-" + std::to_string(i) + "@example.com";
}
std::string shared(int i) {
    return "s-" + std::to_string(i) + "@example.com";
}

// One program: its own home and connection; adds its addresses and the shared ones in turns,
// then removes every fourth own address and bounces the next. Its exit status: 0 when every
// request came out as it must, the number of shared adds it made is written to `report`.
int runProgram(int program, const std::string &uri, int start, int report) {
    TempDir home;
    core::Settings settings{home.path(), home.path()};
    settings.Cats = {"news"};
    settings.BounceMax = 0; // bounces only count
    core::Logs logs;
    logs.setDatabaseFolder(home.path());
    ScriptedOperator op;
    core::Progress progress{op};
    listdb::Database db;
    db.useStore(std::make_unique<listdb::PgListStore>(uri, Postgres::password()));
    listdb::Statistics stats{db};
    listdb::Services services{op, progress, &settings, &logs, &db, &stats};
    listdb::EntryOperations ops(services);
    char go = 0;
    if (::read(start, &go, 1) != 1) // both begin together
        return 10;
    int sharedAdds = 0;
    auto add = [&](const std::string &address) {
        return ops.insertentry({.Email = address, .CountStats = true, .Group = "news"}).at(0).status;
    };
    using listdb::RequestStatus;
    for (int i = 0; i < kOwn; ++i) {
        if (add(own(program, i)) != RequestStatus::Done)
            return 11;
        if (i < kShared) {
            RequestStatus s = add(shared(i));
            if (s == RequestStatus::Done)
                ++sharedAdds;
            else if (s != RequestStatus::Unchanged)
                return 12;
        }
    }
    for (int i = 0; i < kOwn; i += 4) {
        auto removed = ops.insertentry({.Add = false, .Email = own(program, i), .CountStats = true}).at(0);
        if (removed.status != RequestStatus::Done)
            return 13;
        if (ops.processbounce(own(program, i + 1), "").status != RequestStatus::Done)
            return 14;
    }
    return ::write(report, &sharedAdds, sizeof sharedAdds) == sizeof sharedAdds ? 0 : 15;
}

} // namespace

TEST(PgTwoPrograms, EveryRequestOnceAndStatisticsEqualTheEntries) {
    const std::string uri = newPostgresList();
    int start[2], report[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(report), 0);
    pid_t pids[2];
    for (int program = 0; program < 2; ++program) {
        pids[program] = ::fork();
        ASSERT_GE(pids[program], 0);
        if (pids[program] == 0)
            ::_exit(runProgram(program, uri, start[0], report[1]));
    }
    ASSERT_EQ(::write(start[1], "go", 2), 2);
    int sharedAdds = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a request of program " << pid << " came out wrong";
        int n = 0;
        ASSERT_EQ(::read(report[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
        sharedAdds += n;
    }
    EXPECT_EQ(sharedAdds, kShared); // each shared address added by one program only

    listdb::PgConnection c(uri, Postgres::password());
    auto count = [&](const std::string &sql) { return c.exec(sql).int64(0, 0); };
    const std::int64_t removed = kOwn / 4;
    EXPECT_EQ(count("SELECT count(*) FROM mailist"), 2 * (kOwn - removed) + kShared);
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM (SELECT orv_fold(\"Item\") FROM mailist GROUP BY 1 HAVING count(*) > 1) d"),
        0);
    EXPECT_EQ(count("SELECT count(*) FROM mailist WHERE \"Bounces\" = 1"), 2 * removed);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Subscribes\"), 0) FROM mailstat"), 2 * kOwn + kShared);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Unsubscribes\"), 0) FROM mailstat"), 2 * removed);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Count\"), 0) FROM mailsubs"), 2 * kOwn + kShared);
    for (int fd : {start[0], start[1], report[0], report[1]})
        ::close(fd);
}
