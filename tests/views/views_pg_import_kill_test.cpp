// A program killed (kill -9) in the middle of an import into a PostgreSQL list: the server keeps
// whole requests only, each entry with its statistics, and none twice.
#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "views/import.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kLines = 20000;
constexpr int kSignalAt = 1000; // the line at which the program tells that it is well under way

// An operator that writes one byte to a pipe when the import shows the given line.
struct Signalling : ScriptedOperator {
    int fd = -1;
    std::string at;
    void progressUpdated(const std::string &message, std::optional<int> percent) override {
        ScriptedOperator::progressUpdated(message, percent);
        if (fd >= 0 && message.find(at) != std::string::npos) {
            (void)!::write(fd, "x", 1);
            fd = -1;
        }
    }
};

// The program's home is made by the test, which outlives the killed program and removes it.
[[noreturn]] void importInChild(const std::string &uri, const TempDir &home, int signalFd) {
    core::Settings settings{home.path(), home.path()};
    settings.Cats = {"news"};
    core::Logs logs;
    logs.setDatabaseFolder(home.path());
    Signalling op;
    op.fd = signalFd;
    op.at = "a" + std::to_string(kSignalAt) + "@example.com";
    core::Progress progress{op};
    listdb::Database db;
    db.useStore(std::make_unique<listdb::PgListStore>(uri, Postgres::password()));
    listdb::Statistics stats{db};
    listdb::EntryOperations ops(listdb::Services{op, progress, &settings, &logs, &db, &stats});
    views::Importer importer(ops, progress);
    importer.pumpNow = [] { return false; };
    importer.batchSize = 64;
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back("a" + std::to_string(i) + "@example.com");
    views::ImportOptions o;
    o.showSummary = false;
    o.defaultGroup = "news";
    importer.Importfile(lines, o);
    ::_exit(0); // only when the kill came too late
}

} // namespace

TEST(PgImportKilled, TheServerKeepsWholeRequestsOnly) {
    const std::string uri = newPostgresList();
    TempDir home;
    int signal[2];
    ASSERT_EQ(::pipe(signal), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        importInChild(uri, home, signal[1]);
    ::close(signal[1]);
    char byte = 0;
    ASSERT_EQ(::read(signal[0], &byte, 1), 1) << "the import never reached line " << kSignalAt;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before it was killed";
    ::close(signal[0]);

    listdb::PgConnection c(uri, Postgres::password());
    auto count = [&](const std::string &sql) { return c.exec(sql).int64(0, 0); };
    const std::int64_t entries = count("SELECT count(*) FROM mailist");
    EXPECT_GE(entries, kSignalAt - 64); // the batches before the signal were committed
    EXPECT_LT(entries, kLines);
    EXPECT_EQ(count("SELECT count(DISTINCT orv_fold(\"Item\")) FROM mailist"), entries);
    // The entries are a prefix of the file: whole batches, in order.
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM mailist WHERE substring(\"Item\" from 2 for position('@' in \"Item\") - 2)"
            "::integer >= (SELECT count(*) FROM mailist)"),
        0);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Subscribes\"), 0) FROM mailstat"), entries);
    EXPECT_EQ(count("SELECT coalesce(sum(\"Count\"), 0) FROM mailsubs"), entries);
}
