// The import's look-ahead on both engines: with the entries of the next lines known in advance and
// the new ones sent together, every request still answers as alone (repeats in any letter case
// within and across batches, existing entries, "Name <address>" lines), the rows are those a single
// insert writes, in line order, and the statistics equal the entries made.
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "views/import.h"

#include <fstream>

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
    // The lines of the error list (Errors.txt of the list's folder).
    std::vector<std::string> errorLines() {
        std::vector<std::string> out;
        std::ifstream in(dir.path() + "Errors.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                out.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
        return out;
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

// Updates of known entries while the look-ahead runs (new ones made in the same slice among them,
// and a slice's turn in between, which sends the rows ahead) end as when applied one by one: the
// comments of the last, every other field from the last update that gave it.
TEST_P(ImportLookAhead, FieldUpdatesEndAsAppliedOneByOne) {
    auto fields = [](std::string first, std::string company, std::string city, std::string country) {
        core::TORVAddress f;
        f.firstName = std::move(first);
        f.company = std::move(company);
        f.city = std::move(city);
        f.country = std::move(country);
        return f;
    };
    seed("old@example.com", "news");
    listdb::ListStore &store = db.store();
    auto tx = store.beginBatch();
    store.lookAhead({"old@example.com", "new@example.com"});
    const auto old = store.findEntry("old@example.com", nullptr);
    ASSERT_TRUE(old);
    store.insertEntry("new@example.com", "news", "made", "", {}, true, "2026-12-14 10:00:00");
    const auto made = store.findEntry("NEW@example.com", nullptr);
    ASSERT_TRUE(made);
    store.updateEntryFields(*made, "first", "Ann Lee", fields("Ann", "Acme", "", ""));
    store.updateEntryFields(*old, "once", "", fields("", "", "Oslo", ""));
    store.updateEntryFields(*made, "second", "", fields("", "Beta", "Rome", ""));
    store.lookAhead({"later@example.com"});
    store.insertEntry("later@example.com", "news", "made", "", {}, true, "2026-12-14 10:00:00");
    store.updateEntryFields(*made, "third", "Ann B. Lee", fields("", "", "", "Italy"));
    tx->commit();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Comments", "third"}, {"Name", "Ann B. Lee"}, {"Salutation", "Ann"}, {"Company", "Beta"},
        {"City", "Rome"},      {"Country", "Italy"},   {"Surname", ""}};
    for (const auto &[column, value] : expected)
        EXPECT_EQ(field("new@example.com", column), value) << column;
    EXPECT_EQ(field("old@example.com", "Comments"), "once");
    EXPECT_EQ(field("old@example.com", "City"), "Oslo");
    EXPECT_EQ(entries(), (std::vector<std::string>{"old@example.com|news", "new@example.com|news",
                                                   "later@example.com|news"}));
}

// Rows sent ahead that the server refuses (met only at a later turn): the batch is undone whole, no
// entry and no count of it kept, and the import asks whether to go on, naming the failure.
TEST_P(ImportLookAhead, RowsRefusedBehindTheLoopUndoTheirBatch) {
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "rows are sent ahead to a server only";
    runSql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"Item\" = "
           "'member1500@example.com' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; "
           "CREATE TRIGGER refuse BEFORE INSERT ON mailist FOR EACH ROW EXECUTE FUNCTION refuse()");
    std::vector<std::string> lines;
    for (int i = 0; i < 2600; ++i) // the first 2,000 go ahead while the rest are read
        lines.push_back("member" + std::to_string(i) + "@example.com");
    importer->batchSize = 2600;
    op.expect(core::BoxKind::Warning, core::Buttons::YesNo,
              "An error was encountered with line 2599: the batch's changes were rolled back",
              core::Answer::No, true);
    auto r = import(lines);
    EXPECT_TRUE(r.stopped);
    // Every request of the batch was answered and is gone: each one is in the error list.
    EXPECT_EQ(r.failed, 2600);
    EXPECT_EQ(r.processed, 0);
    EXPECT_EQ(errorLines().size(), 2600u);
    EXPECT_EQ(db.store().countEntries(""), 0);
    EXPECT_EQ(subscribes(), 0);
}

// The connection lost while rows are under way (the server ends the session as it stores one):
// their batch is lost whole, the import says so and puts each of its requests in the error list;
// the next batch reconnects and is kept.
TEST_P(ImportLookAhead, AConnectionLostUnderWayLosesItsBatchOnly) {
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "rows are sent ahead to a server only";
    runSql("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"Item\" = "
           "'member1500@example.com' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
           "RETURN NEW; END $$; "
           "CREATE TRIGGER cut BEFORE INSERT ON mailist FOR EACH ROW EXECUTE FUNCTION cut()");
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back("member" + std::to_string(i) + "@example.com");
    importer->batchSize = 2600;
    op.expect(core::BoxKind::Warning, core::Buttons::YesNo, "An error was encountered with line ",
              core::Answer::Yes, true);
    auto r = import(lines);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.failed, 2600);
    EXPECT_EQ(r.processed, 400);
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 2600u);
    EXPECT_EQ(errors.front(), "ADD member0@example.com news");
    EXPECT_EQ(errors.back(), "ADD member2599@example.com news");
    EXPECT_EQ(db.store().countEntries(""), 400);
    EXPECT_EQ(subscribes(), 400);
    EXPECT_EQ(entries().front(), "member2600@example.com|news");
}
