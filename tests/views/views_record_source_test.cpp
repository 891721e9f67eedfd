// The grid's record source over a list of 1,000,000 entries: every window under a filter and a sort
// comes in the table's order, and the windows together give each passing entry exactly once.
#include "core/text.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/filtered_entries.h"
#include "support/temp_dir.h"
#include "views/record_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orv;
using namespace orv::test;

namespace {
struct MillionList : ::testing::Test {
    static inline TempDir *dir = nullptr;
    static inline listdb::Database *db = nullptr;
    static void SetUpTestSuite() {
        dir = new TempDir;
        listdb::CreateTables(dir->path(), listdb::TableChoice::All);
        db = new listdb::Database;
        db->setFolder(dir->path());
        db->Opentables();
        listdb::exec(db->handle(), "PRAGMA mailist.synchronous=OFF");
        // Names repeat (ties by Index), some are NULL, letter case varies; bounces 0..9.
        listdb::exec(db->handle(),
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                     "INSERT INTO mailist (Item, Name, Category, Bounces, Company) SELECT "
                     "'u' || i || '@example.com', CASE WHEN i % 97 = 0 THEN NULL WHEN i % 2 = 0 THEN "
                     "'Name' || (i * 7919 % 5003) ELSE 'name' || (i * 7919 % 5003) END, "
                     "CASE i % 3 WHEN 0 THEN 'gold' WHEN 1 THEN 'silver' ELSE 'bronze' END, i % 10, "
                     "'Co' || (i % 1000) FROM n");
    }
    static void TearDownTestSuite() {
        delete db;
        delete dir;
    }

    // The Index sequence the engine gives for the same filter and order.
    std::vector<std::int64_t> expected(const listdb::SqlFragment &filter, const views::RecordOrder &order) {
        std::vector<std::int64_t> out;
        listdb::Statement st(db->handle(), "SELECT \"Index\" FROM mailist" +
                                               (filter.empty() ? std::string() : " WHERE " + filter.sql) +
                                               views::orderByClause(order));
        int pos = 0;
        for (const auto &p : filter.params)
            std::visit([&](const auto &v) { st.bind(++pos, v); }, p);
        while (st.step())
            out.push_back(st.getInt64(0));
        return out;
    }
};
} // namespace

// The cases: filters that pass many or few rows, orders over indexed and other fields, NULLs (Name)
// at either end, ties (Company repeats) broken by Index.
struct Case {
    std::string filter;
    views::RecordOrder order;
};
const Case kCases[] = {
    {"(Category = 'gold') OR (Category = 'bronze')", {"Name", true}},
    {"Bounces > 6", {"Company", false}},
    {"", {"Item", false}},
    {"", {"Name", false}},
    {"", {"Company", true}},
    {"Name = 'name3'", {"Company", false}},
};

TEST_F(MillionList, EveryWindowInOrderWithoutGapsOrRepeats) {
    for (const auto &c : kCases) {
        auto filter = listdb::compileFilter(c.filter);
        auto want = expected(filter, c.order);
        const auto n = static_cast<std::int64_t>(want.size());
        ASSERT_EQ(n, listdb::countEntries(db->handle(), filter));
        // A fresh source for each window, as a grid asks after a new order: the rows at either end
        // come from their own queries (up to their last row), the rest from the whole ordering.
        const std::pair<std::int64_t, int> windows[] = {{n - 40, 60},
                                                        {0, 60},
                                                        {views::RecordSource::kEdgeRows - 24, 24},
                                                        {n - views::RecordSource::kEdgeRows, 10}};
        for (auto [first, count] : windows) {
            if (first < 0 || first >= n)
                continue;
            views::RecordSource source(db->handle(), filter, c.order, {"Item", "Name", "Bounces"});
            ASSERT_EQ(source.size(), n) << c.filter;
            auto rows = source.window(first, count);
            ASSERT_EQ(rows.size(), std::min<size_t>(count, static_cast<size_t>(n - first)))
                << c.filter << " " << c.order.field << " at " << first;
            for (size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(rows[i].index, want[static_cast<size_t>(first) + i])
                    << c.filter << " " << c.order.field << " at " << first + i;
            if (!rows.empty()) {
                EXPECT_EQ(source.indexAt(first), rows.front().index);
                EXPECT_EQ(source.knownPositionOf(rows.front().index), first);
            }
        }
        if (&c - kCases >= 3)
            continue; // the whole walk is long: three cases show it
        // The whole list in windows of 4096: the same sequence.
        views::RecordSource source(db->handle(), filter, c.order, {"Item"});
        std::vector<std::int64_t> walked;
        for (std::int64_t first = 0; first < source.size(); first += 4096)
            for (auto &r : source.window(first, 4096))
                walked.push_back(r.index);
        EXPECT_EQ(walked, want) << c.filter;
        EXPECT_TRUE(source.window(source.size(), 10).empty());
        EXPECT_TRUE(source.window(-1, 10).empty());
    }
}

TEST_F(MillionList, PositionsBuiltInTheBackgroundMatchTheWholeOrdering) {
    for (const auto &c : {kCases[0], kCases[4]}) {
        auto filter = listdb::compileFilter(c.filter);
        auto want = expected(filter, c.order);
        const auto n = static_cast<std::int64_t>(want.size());
        views::RecordSource source(db->handle(), filter, c.order, {"Item"}, n);
        std::atomic<bool> ready{false};
        source.buildInBackground([&] { ready = true; });
        // The ends are there before the middle is known.
        EXPECT_EQ(source.window(0, 5).at(4).index, want[4]);
        EXPECT_EQ(source.window(n - 3, 3).at(2).index, want.back());
        const std::int64_t middle = want[static_cast<size_t>(n / 2)];
        while (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(source.positionsReady());
        EXPECT_EQ(source.knownPositionOf(middle), n / 2);
        EXPECT_EQ(source.window(n / 2, 1).at(0).index, middle);
    }

    // A reload or the end of the source while the worker runs stops it; nothing is reported.
    auto filter = listdb::compileFilter("");
    std::atomic<int> reports{0};
    {
        views::RecordSource source(db->handle(), filter, {"Company", false}, {"Item"});
        source.buildInBackground([&] { ++reports; });
        source.reload();
        EXPECT_FALSE(source.positionsReady());
        EXPECT_EQ(source.size(), 1000000);
        source.buildInBackground([&] { ++reports; });
    }
    EXPECT_LE(reports.load(), 1);
}

TEST_F(MillionList, RowsCarryTheChosenFieldsAndFollowAReload) {
    auto filter = listdb::compileFilter("Name = 'name3'");
    views::RecordSource source(db->handle(), filter, {"Index", false}, {"Item", "Name", "Category"});
    const std::int64_t before = source.size();
    ASSERT_GT(before, 0);
    auto first = source.window(0, 1).at(0);
    EXPECT_EQ(first.values.size(), 3u);
    EXPECT_TRUE(core::sameText(*first.values[1], "name3"));
    EXPECT_EQ(source.positionOf(first.index), 0);

    // A deleted entry drops out of the window at once and out of the count after a reload.
    listdb::Statement del(db->handle(), "DELETE FROM mailist WHERE \"Index\" = ?1");
    del.bind(1, first.index);
    del.run();
    auto afterDelete = source.window(0, 2);
    ASSERT_EQ(afterDelete.size(), 1u);
    EXPECT_NE(afterDelete[0].index, first.index);
    source.reload();
    EXPECT_EQ(source.size(), before - 1);
    EXPECT_FALSE(source.positionOf(first.index));
    EXPECT_THROW(views::RecordSource(db->handle(), {}, {"Nope", false}, {"Item"}), std::invalid_argument);
}
