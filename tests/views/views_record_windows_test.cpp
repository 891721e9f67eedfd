// The grid's windows on either engine: rows by position in the sort order across the edges of the
// first and last rows read apart, deep in the list, under a filter and in the search hits, checked
// against an order worked out here (ASCII letter case folded, empty values first, ties by Index).
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "support/list_engines.h"
#include "support/temp_dir.h"
#include "views/record_source.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kRows = 2600; // more than the two ends read apart

struct RecordWindows : ::testing::TestWithParam<Engine> {
    TempDir dir;
    listdb::Database db;
    void SetUp() override {
        listdb::CreateTables(dir.path(), listdb::TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
        // Names of mixed letter case with ties and NULLs; bounces 0 to 6.
        const std::string pick = "CASE WHEN i % 13 = 0 THEN NULL WHEN i % 2 = 0 THEN 'Name' || (i * 7 % 311) "
                                 "ELSE 'name' || (i * 7 % 311) END, i % 7";
        if (GetParam() == Engine::PostgreSQL) {
            const std::string uri = newPostgresList();
            listdb::PgConnection(uri, Postgres::password())
                .run("INSERT INTO mailist (\"Item\", \"Name\", \"Bounces\") SELECT 'u' || i || '@x.org', " +
                     pick + " FROM generate_series(1, " + std::to_string(kRows) + ") AS i");
            db.useStore(std::make_unique<listdb::PgListStore>(uri, Postgres::password()));
        } else {
            listdb::exec(db.handle(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(kRows) +
                             ") INSERT INTO mailist (Item, Name, Bounces) SELECT 'u' || i || "
                             "'@x.org', " +
                             pick + " FROM n");
        }
    }

    struct Row {
        std::int64_t index;
        std::optional<std::string> name;
        long bounces;
    };
    // Every entry passing the filter, in Index order, read through the store.
    std::vector<Row> all(const listdb::SqlFragment &filter) {
        std::vector<Row> out;
        db.store().readEntries(filter, {"Index", "Name", "Bounces"}, {}, [&](const listdb::EntryCursor &r) {
            out.push_back({std::stoll(std::string(r.text(0))),
                           r.isNull(1) ? std::nullopt : std::optional<std::string>(std::string(r.text(1))),
                           std::stol(std::string(r.text(2)))});
            return true;
        });
        return out;
    }
    static std::string fold(std::string s) {
        for (char &c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    // The order worked out here.
    std::vector<std::int64_t> expected(const listdb::SqlFragment &filter, const views::RecordOrder &order) {
        std::vector<Row> rows = all(filter);
        auto less = [&](const Row &a, const Row &b) {
            if (order.field == "Name" && a.name != b.name) {
                if (!a.name || !b.name)
                    return !a.name && b.name;
                if (fold(*a.name) != fold(*b.name))
                    return fold(*a.name) < fold(*b.name);
            } else if (order.field == "Bounces" && a.bounces != b.bounces) {
                return a.bounces < b.bounces;
            }
            return a.index < b.index;
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
            return order.descending ? less(b, a) : less(a, b);
        });
        std::vector<std::int64_t> out;
        for (const Row &r : rows)
            out.push_back(r.index);
        return out;
    }
    static std::vector<std::int64_t> indexes(const std::vector<views::RecordRow> &rows) {
        std::vector<std::int64_t> out;
        for (const auto &r : rows)
            out.push_back(r.index);
        return out;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, RecordWindows, kEngines, engineName);

TEST_P(RecordWindows, WindowsAcrossTheEdgesFollowTheOrder) {
    const listdb::SqlFragment none, bounced = db.store().compile("Bounces > 1");
    const views::RecordOrder orders[] = {
        {"", false}, {"", true}, {"Name", false}, {"Name", true}, {"Bounces", true}};
    for (const auto *filter : {&none, &bounced}) {
        for (const auto &order : orders) {
            const auto want = expected(*filter, order);
            const auto n = static_cast<std::int64_t>(want.size());
            const std::string what = order.field + (order.descending ? " desc" : "") + " " + filter->sql;
            // A fresh source per window, as the grid asks after a new order: the ends, across their
            // edges, and the middle.
            const std::int64_t starts[] = {0, views::RecordSource::kEdgeRows - 10, n / 2,
                                           n - views::RecordSource::kEdgeRows - 5, n - 30};
            for (std::int64_t first : starts) {
                auto source = views::openRecordSource(db, *filter, order, {"Name"});
                ASSERT_EQ(source->size(), n) << what;
                source->readHead();
                const auto got = indexes(source->window(first, 40));
                const auto end = std::min<std::int64_t>(n, first + 40);
                EXPECT_EQ(got, std::vector<std::int64_t>(want.begin() + first, want.begin() + end))
                    << what << " from " << first;
            }
            auto source = views::openRecordSource(db, *filter, order, {"Name", "Bounces"});
            EXPECT_EQ(source->positionOf(want[static_cast<size_t>(n / 3)]), n / 3) << what;
            EXPECT_TRUE(source->window(n, 10).empty());
            const auto last = source->window(n - 1, 10);
            ASSERT_EQ(last.size(), 1u);
            EXPECT_EQ(last[0].index, want.back());
            EXPECT_EQ(last[0].values.size(), 2u);
        }
    }
}

// Values read through the store look alike on both engines: NULL apart from '', numbers in decimal.
TEST_P(RecordWindows, RowsShowTheirValues) {
    auto source = views::openRecordSource(db, {}, {}, {"Item", "Name", "Bounces", "SendRights"});
    const auto rows = source->window(12, 1); // the 13th entry: no name
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], "u13@x.org");
    EXPECT_EQ(rows[0].values[1], std::nullopt);
    EXPECT_EQ(rows[0].values[2], "6");
    EXPECT_EQ(rows[0].values[3], "1");
    EXPECT_THROW(views::openRecordSource(db, {}, {"Nope", false}, {"Item"})->window(0, 1),
                 std::invalid_argument);
}
