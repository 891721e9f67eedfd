// The grid's grouped rows: group rows in value order (letter case folded, entries without a value
// first) with their counts, entries under an expanded group in the grid's order, nested levels, and
// positions that stay right as groups open and close.
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "support/list_engines.h"
#include "support/temp_dir.h"
#include "views/grouped_rows.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {
struct GroupedRowsTest : ::testing::TestWithParam<Engine> {
    TempDir dir;
    listdb::Database db;
    void SetUp() override {
        listdb::CreateTables(dir.path(), listdb::TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
        const char *rows = "INSERT INTO mailist (\"Item\", \"Name\", \"Category\", \"Bounces\") VALUES "
                           "('a@x.org', 'Cy', 'gold', 1), ('b@x.org', 'Al', 'Gold', 2), "
                           "('c@x.org', 'Bo', 'gold', 1), ('d@x.org', 'Di', 'silver', 0), "
                           "('e@x.org', 'Ed', 'silver', 3), ('f@x.org', 'Flo', NULL, 0)";
        if (GetParam() == Engine::PostgreSQL) {
            const std::string uri = newPostgresList();
            listdb::PgConnection(uri, Postgres::password()).run(rows);
            db.useStore(std::make_unique<listdb::PgListStore>(uri, Postgres::password()));
        } else {
            listdb::exec(db.handle(), rows);
        }
    }

    // Each row from the given one on as text: "group:level:value:count" ("+" when open) or the address.
    static std::vector<std::string> texts(views::GroupedRows &rows, int from = 0) {
        std::vector<std::string> out;
        for (const auto &r : rows.window(from, 100)) {
            if (r.isGroup)
                out.push_back("group:" + std::to_string(r.level) + ":" + r.value.value_or("-") + ":" +
                              std::to_string(r.count) + (r.expanded ? "+" : ""));
            else
                out.push_back(*r.record.values.at(0));
        }
        return out;
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, GroupedRowsTest, kEngines, engineName);

TEST_P(GroupedRowsTest, GroupsOpenAndCloseWithTheirEntriesInTheGridsOrder) {
    views::GroupedRows rows(db.store(), {}, {"Name", false}, {"Category"}, {"Item", "Name"});
    using V = std::vector<std::string>;
    ASSERT_EQ(rows.size(), 3);
    // Gold and gold are one group (shown with the value the engine met first).
    auto start = texts(rows);
    ASSERT_EQ(start.size(), 3u);
    EXPECT_EQ(start[0], "group:0:-:1");
    EXPECT_TRUE(start[1] == "group:0:gold:3" || start[1] == "group:0:Gold:3") << start[1];
    EXPECT_EQ(start[2], "group:0:silver:2");

    EXPECT_TRUE(rows.toggle(1));
    EXPECT_EQ(rows.size(), 6);
    EXPECT_EQ(texts(rows, 2), (V{"b@x.org", "c@x.org", "a@x.org", "group:0:silver:2"}));
    EXPECT_FALSE(rows.toggle(2)); // an entry row
    EXPECT_TRUE(rows.toggle(5));
    EXPECT_EQ(texts(rows).back(), "e@x.org");
    EXPECT_EQ(rows.size(), 8);
    // A window in the middle starts at the right row.
    auto mid = rows.window(4, 3);
    ASSERT_EQ(mid.size(), 3u);
    EXPECT_EQ(*mid[0].record.values[0], "a@x.org");
    EXPECT_TRUE(mid[1].isGroup);
    EXPECT_EQ(*mid[2].record.values[0], "d@x.org");
    EXPECT_TRUE(rows.toggle(1)); // gold closes, silver stays open
    EXPECT_EQ(texts(rows), (V{"group:0:-:1", texts(rows)[1], "group:0:silver:2+", "d@x.org", "e@x.org"}));
    EXPECT_TRUE(rows.toggle(0));
    EXPECT_EQ(texts(rows)[1], "f@x.org");
}

TEST_P(GroupedRowsTest, NestedLevelsUnderAFilterAndDescendingOrder) {
    views::GroupedRows rows(db.store(), db.store().compile("Bounces > 0"), {"Item", true},
                            {"Category", "Bounces"}, {"Item"});
    using V = std::vector<std::string>;
    ASSERT_EQ(rows.size(), 2); // gold (3) and silver (1): the filter leaves out d@ and f@
    EXPECT_TRUE(rows.toggle(0));
    EXPECT_EQ(texts(rows, 1), (V{"group:1:1:2", "group:1:2:1", "group:0:silver:1"}));
    EXPECT_TRUE(rows.toggle(1));
    EXPECT_EQ(texts(rows, 1), (V{"group:1:1:2+", "c@x.org", "a@x.org", "group:1:2:1", "group:0:silver:1"}));
    EXPECT_TRUE(rows.toggle(5));
    EXPECT_EQ(rows.size(), 7); // silver opens on its one subgroup
    EXPECT_EQ(texts(rows).back(), "group:1:3:1");
    // Closing the top group hides its open subgroup; opening it again shows it open as it was.
    EXPECT_TRUE(rows.toggle(0));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.toggle(0));
    EXPECT_EQ(rows.size(), 7);
    EXPECT_EQ(texts(rows, 2)[0], "c@x.org");
    EXPECT_THROW(views::GroupedRows(db.store(), {}, {}, {"Nope"}, {"Item"}), std::invalid_argument);
}
