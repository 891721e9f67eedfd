// The import's look-ahead on both engines: with the entries of the next lines known in advance and
// the new ones sent together, every request still answers as alone (repeats in any letter case
// within and across batches, existing entries, "Name <address>" lines), the rows are those a single
// insert writes, in line order, and the statistics equal the entries made.
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "views/import.h"

using namespace orv;
using namespace orv::test;

namespace {
struct ImportLookAhead : EntryOnEngine {
    core::Progress progress{op};
    std::unique_ptr<views::Importer> importer;
    void SetUp() override {
        EntryFixture::SetUp();
        importer = std::make_unique<views::Importer>(*ops, progress);
        importer->pumpNow = [] { return false; };
    }
    views::ImportResult import(const std::vector<std::string> &lines) {
        views::ImportOptions o;
        o.reason = "test import";
        o.defaultGroup = "news";
        o.showSummary = false;
        return importer->Importfile(lines, o);
    }
    long long subscribes() {
        long long n = 0;
        for (const auto &d : db.store().dailyRows(""))
            n += d.Subscribes;
        return n;
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, ImportLookAhead, kEngines, engineName);
} // namespace

TEST_P(ImportLookAhead, RequestsAnswerAsAloneAndRowsMatchASingleInsert) {
    seed("old@example.com", "news");
    ASSERT_EQ(add("single@example.com", "news", "test import"), "Entered Successfully");
    importer->batchSize = 3; // repeats within a batch and across batches
    auto r =
        import({"new1@example.com", "OLD@example.com", "New1@Example.COM", "Ann Lee <ann@example.com>",
                "new2@example.com", "new1@example.com", "broken address@example.com", "sales@example.com"});
    EXPECT_EQ(r.processed, 8);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"old@example.com|news", "single@example.com|news",
                                                   "new1@example.com|news", "ann@example.com|news",
                                                   "new2@example.com|news", "sales@example.com|news"}));
    EXPECT_EQ(subscribes(), 5); // single and the four new ones
    EXPECT_EQ(field("ann@example.com", "Name"), "Ann Lee");
    // Every column as a single insert writes it.
    for (const char *column : {"Bounces", "Comments", "Salutation", "SendRights", "LastBounce", "Status",
                               "NewUser", "SearchHit", "Tagged", "PlainText", "ExtraInt", "ExtraBool"})
        EXPECT_EQ(field("new2@example.com", column), field("single@example.com", column)) << column;
    EXPECT_EQ(field("new2@example.com", "InsertDate").size(), 19u);

    // Requests after the import number on after it.
    ASSERT_EQ(add("later@example.com", "news"), "Entered Successfully");
    EXPECT_EQ(entries().back(), "later@example.com|news");
    EXPECT_EQ(db.store().findEntries("new1@example.com", nullptr, 5).size(), 1u);
}

TEST_P(ImportLookAhead, ALongImportCountsEveryEntryOnce) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2600; ++i)
        lines.push_back(i % 1000 == 999 ? "member" + std::to_string(i - 500) + "@EXAMPLE.com"
                                        : "member" + std::to_string(i) + "@example.com");
    importer->batchSize = 1200;
    auto r = import(lines);
    EXPECT_EQ(r.processed, 2600);
    EXPECT_EQ(db.store().countEntries(""), 2598);
    EXPECT_EQ(subscribes(), 2598);
    auto groups = db.store().groupRows();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Count, 2598);
}
