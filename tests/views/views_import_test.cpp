// Import: the single-column line loop (blank lines, splitting, bounces, cancel, failing lines), the
// column mapping model, the multi-column loop and the import dialog's OK.
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "views/import.h"

#include <chrono>
#include <functional>
#include <stdexcept>

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;
using views::ImportColumnMapping;
using views::ImportOptions;

namespace {
struct Import : EntryOnEngine {
    core::Progress progress{op};
    std::unique_ptr<views::Importer> importer;
    int saves = 0;
    void SetUp() override {
        EntryFixture::SetUp();
        importer = std::make_unique<views::Importer>(*ops, progress);
        importer->pumpNow = [] { return false; };
        importer->SaveDatabase = [this] { ++saves; };
        importer->batchSize = 2; // several batches even in small files
    }
    ImportOptions single(const std::string &group = "news") {
        ImportOptions o;
        o.reason = "test import";
        o.defaultGroup = group;
        return o;
    }
};

// An operator whose group dialog fails, to raise an error inside one line.
struct FailingDialogOperator : ScriptedOperator {
    std::optional<std::string> chooseGroup(const std::string &, const std::string &,
                                           const std::vector<std::string> &, bool) override {
        throw std::runtime_error("dialog failed");
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, Import, kEngines, engineName);
} // namespace

TEST_P(Import, SingleColumnSkipsBlankLinesAndKeepsCommaLinesWhole) {
    op.expect(BoxKind::Information, Buttons::Ok, "Processing of 3 entries has been completed", Answer::Ok);
    auto r =
        importer->Importfile({"a@example.com", "", "b@example.com\r", "", "c@example.com,sales"}, single());
    EXPECT_EQ(r.processed, 3);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a@example.com|news", "b@example.com|news"}));
    // The comma line went in whole as the address (and was refused by the address check).
    EXPECT_EQ(fileLines("Errors.txt"), (std::vector<std::string>{"ADD c@example.com,sales news"}));
    EXPECT_EQ(field("a@example.com", "Comments"), "test import");
    EXPECT_EQ(op.progressMessages.front(), "Processing: a@example.com");
    EXPECT_FALSE(op.progressOpen);
}

TEST_P(Import, SplitLinesBouncesAndRemovals) {
    auto o = single("staff");
    o.split = true;
    o.showSummary = false;
    auto r =
        importer->Importfile({"d@example.com, sales", "e@example.com", ",", " \"f@example.com\" ,news,x"}, o);
    EXPECT_EQ(r.processed, 3); // "," gives no field: skipped, not counted
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"d@example.com|sales", "e@example.com|staff", "f@example.com|news"}));

    o = single();
    o.bounce = true;
    o.showSummary = false;
    importer->Importfile({"d@example.com"}, o);
    EXPECT_EQ(field("d@example.com", "Bounces"), "1");

    o = single("");
    o.add = false;
    o.showSummary = false;
    importer->Importfile({"d@example.com", "e@example.com"}, o);
    EXPECT_EQ(entries(), (std::vector<std::string>{"f@example.com|news"}));
}

TEST_P(Import, CancelStopsBeforeTheNextLine) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back("p" + std::to_string(i) + "@example.com");
    int shown = 0;
    importer->pumpNow = [&] { return ++shown == 4; }; // events run while line 3 is shown
    op.cancelAtPump(1).expect(BoxKind::Confirmation, Buttons::YesNo,
                              "Are you sure you want to cancel processing?", Answer::Yes);
    auto r = importer->Importfile(lines, single());
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(entries().size(), 3u); // what was added stays; no summary
    EXPECT_TRUE(op.progressCancellable);

    // The next import starts uncancelled, even a two-line one whose progress window never opens.
    auto o = single();
    o.showSummary = false;
    r = importer->Importfile({"n1@example.com", "n2@example.com"}, o);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.processed, 2);
}

// The entry fixture for a test (or one case of a table) that builds its own operations: set up when
// made, checked and torn down when it goes, so its closing checks run too.
struct ScopedEntryFixture : EntryFixture {
    ScopedEntryFixture() { SetUp(); }
    ~ScopedEntryFixture() override { TearDown(); }
    void TestBody() override {}
};

TEST(ImportErrors, FailingLineAsksToContinue) {
    // A line whose group question fails: Yes goes on (the line not counted), No ends the loop.
    ScopedEntryFixture fx;
    FailingDialogOperator failing;
    listdb::EntryOperations ops(
        listdb::Services{failing, fx.progress, &fx.settings, &fx.logs, &fx.db, &fx.stats});
    core::Progress progress(failing);
    views::Importer importer(ops, progress);
    importer.pumpNow = [] { return false; };
    ImportOptions o;
    o.split = true;
    failing
        .expect(BoxKind::Warning, Buttons::YesNo,
                "An error was encountered with line 1: dialog failed.  Do you want to continue?", Answer::Yes)
        .expect(BoxKind::Information, Buttons::Ok, "Processing of 2 entries has been completed", Answer::Ok);
    auto r = importer.Importfile({"q1@example.com,news", "q2@example.com,unknown", "q3@example.com,news"}, o);
    EXPECT_EQ(r.processed, 2);
    failing
        .expect(BoxKind::Warning, Buttons::YesNo,
                "An error was encountered with line 0: dialog failed.  Do you want to continue?", Answer::No)
        .expect(BoxKind::Information, Buttons::Ok, "Processing of 0 entries has been completed", Answer::Ok);
    r = importer.Importfile({"q4@example.com,unknown", "q5@example.com,news"}, o);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(fx.entries(), (std::vector<std::string>{"q1@example.com|news", "q3@example.com|news"}));
    failing.verifyDone();
}

TEST(ImportBatches, WrittenAtTheirBounds) {
    // What another connection sees as each line is shown: a batch ends at its size.
    struct Case {
        int size;
        std::chrono::milliseconds time;
        std::vector<long long> committedBeforeLine;
    } cases[] = {
        {2, std::chrono::hours(1), {0, 0, 2, 2, 4}},
        // The time bound cuts a batch only while another program waits to write (none here).
        {100, std::chrono::milliseconds(0), {0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        ScopedEntryFixture fx;
        struct Watching : ScriptedOperator {
            std::function<void()> onProgress;
            void progressUpdated(const std::string &m, std::optional<int> p) override {
                ScriptedOperator::progressUpdated(m, p);
                if (onProgress)
                    onProgress();
            }
        } watching;
        sqlite3 *other = listdb::openFileConnection(fx.dir.file("mailist.DAT"), false, true);
        std::vector<long long> seen;
        auto committed = [&] { return *listdb::queryInt(other, "SELECT count(*) FROM mailist"); };
        watching.onProgress = [&] { seen.push_back(committed()); };
        listdb::EntryOperations ops(
            listdb::Services{watching, fx.progress, &fx.settings, &fx.logs, &fx.db, &fx.stats});
        core::Progress progress(watching);
        views::Importer importer(ops, progress);
        importer.pumpNow = [] { return false; };
        importer.batchSize = c.size;
        importer.batchTime = c.time;
        ImportOptions o;
        o.showSummary = false;
        o.defaultGroup = "news";
        importer.Importfile(
            {"a1@example.com", "a2@example.com", "a3@example.com", "a4@example.com", "a5@example.com"}, o);
        EXPECT_EQ(seen, c.committedBeforeLine) << c.size;
        EXPECT_EQ(committed(), 5) << c.size; // the last batch is written at the end
        listdb::closeConnection(other);
        fx.TearDown();
    }
}

TEST(ImportMapping, HeadingDetection) {
    struct Case {
        std::vector<std::string> lines;
        bool heading;
    } cases[] = {
        {{"Email,Name,Group", "a@x.com,A,news"}, true},
        {{"name,E-MAIL,group", "A,a@x.com,news"}, true},
        {{"Name,Group,Email", "A,news,a@x.com"}, false}, // address column last: not detected
        {{"Email,Name"}, false},                         // one line only
        {{"a@x.com,Email Smith", "b@x.com,B"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportColumnMapping::looksLikeHeading(c.lines), c.heading) << c.lines[0];
}

// What the heading detection and the mapping's examples read: the first lines only, decoded as the
// import decodes them; nothing for a file that cannot be opened or read.
TEST(ImportMapping, FirstLinesOfAFile) {
    TempDir dir;
    std::string big = "\xEF\xBB\xBF"
                      "Email,Group\r\na@x.com,news\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "m" + std::to_string(i) + "@x.com,news\r\n";
    dir.write("big.csv", big);
    EXPECT_EQ(views::importFirstLines(dir.file("big.csv"), 2),
              (std::vector<std::string>{"Email,Group", "a@x.com,news"}));
    dir.write("utf16.csv", std::string("\xFF\xFE"
                                       "E\0,\0x\0\r\0\n\0b\0",
                                       14));
    EXPECT_EQ(views::importFirstLines(dir.file("utf16.csv"), 2), (std::vector<std::string>{"E,x", "b"}));
    dir.write("one.csv", "a@x.com");
    EXPECT_EQ(views::importFirstLines(dir.file("one.csv"), 2), (std::vector<std::string>{"a@x.com"}));
    dir.write("binary.csv", std::string("a\0b\n", 4));
    EXPECT_EQ(views::importFirstLines(dir.file("binary.csv"), 2), std::nullopt);
    EXPECT_EQ(views::importFirstLines(dir.file("missing.csv"), 2), std::nullopt);
}

TEST(ImportMapping, FieldsExamplesAndRows) {
    ScriptedOperator op;
    ImportColumnMapping m;
    m.build({"Email;Name;Group", "\"a@x.com\";\"Smith; Ann\";news", "b@x.com"});
    // The heading is detected only with a comma; with ";" the first line stays data.
    EXPECT_FALSE(m.headerRow);
    m.delimiter = ";";
    m.headerRow = true;
    m.build({"Email;Name;Group", "\"a@x.com\";\"Smith; Ann\";news"});
    EXPECT_EQ(m.fileFields(), (std::vector<std::string>{"Email", "Name", "Group"}));
    EXPECT_EQ(m.examples(), (std::vector<std::string>{"a@x.com", "Smith; Ann", "news"}));
    EXPECT_EQ(m.fieldCount(), 3);
    EXPECT_EQ(m.rows().size(), 11u);
    EXPECT_EQ(m.rowText(2), "Full Name");
    EXPECT_EQ(m.rowText(3), "First Name (no field)");
    EXPECT_EQ(m.exampleLabel(), "(john@example.com;My_Category)");

    // 25 columns without heading: 21 examples, "Field 1".."Field 21", ten "(ignore field)" rows.
    ImportColumnMapping wide;
    std::string line;
    for (int i = 0; i < 25; ++i)
        line += "v" + std::to_string(i) + ",";
    wide.build({line});
    EXPECT_EQ(wide.examples().size(), 21u);
    EXPECT_EQ(wide.fileFields().back(), "Field 21");
    EXPECT_EQ(wide.rows().size(), 21u);
    EXPECT_EQ(wide.rowText(20), "(ignore field)");

    // Moving rows; the e-mail row must stay within the file's fields.
    EXPECT_EQ(m.moveDown(0, op), 1);
    EXPECT_EQ(m.moveDown(1, op), 2);
    EXPECT_TRUE(m.canClose(op));
    EXPECT_EQ(m.moveDown(2, op), 3);
    op.expect(BoxKind::Information, Buttons::Ok,
              "You have not mapped your e-mail field.  This field is required!", Answer::Ok);
    EXPECT_FALSE(m.canClose(op));
    op.expect(BoxKind::Warning, Buttons::Ok, "You have not selected a field to move!", Answer::Ok);
    m.moveUp(-1, op);
    EXPECT_EQ(m.moveUp(0, op), 0);
    EXPECT_EQ(m.moveDown(10, op), 10);
    EXPECT_EQ(op.beeps, 2);

    ImportColumnMapping none;
    EXPECT_EQ(none.rows(), std::vector<std::string>(ImportColumnMapping::kFieldCaptions.begin(),
                                                    ImportColumnMapping::kFieldCaptions.end()));
    op.expect(BoxKind::Information, Buttons::Ok,
              "Please select your input file before performing your field mapping", Answer::Ok);
    none.buildWithoutFile(op);
    EXPECT_EQ(none.fieldCount(), 11);
    none.buildForUnreadableFile();
    EXPECT_EQ(none.fieldCount(), 6);
    op.verifyDone();
}

TEST_P(Import, MultiColumnLoopWithQuotedFields) {
    ImportColumnMapping m;
    std::vector<std::string> lines = {
        "Company,Full Name,Email,Group,City",
        "\"Acme, Inc.\",\"Smith, John\",john@example.com,sales,\"Said \"\"hi\"\"\"",
        "",
        "Solo Ltd,,solo@example.com", // short line: group and city empty, the group becomes the default
        "NoMail Co",
    };
    m.build(lines);
    ASSERT_TRUE(m.headerRow);
    // Arrange the rows to the file: Company, Full Name, E-mail, Group, City.
    m.setRows({"Company", "Full Name", "E-mail", "Group", "City", "First Name", "Surname", "Address", "State",
               "ZIP", "Country"});
    op.expect(BoxKind::Plain, Buttons::Ok, "3 entries have been processed!", Answer::Ok);
    auto r = importer->ImportMultiColumnFile(lines, m, false, views::Importer::reasonFor("/tmp/in/list.csv"));
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(entries(), (std::vector<std::string>{"john@example.com|sales", "solo@example.com|Default"}));
    EXPECT_EQ(field("john@example.com", "Company"), "Acme, Inc.");
    EXPECT_EQ(field("john@example.com", "Name"), "Smith, John"); // the quoted comma stayed in the field
    EXPECT_EQ(field("john@example.com", "City"), "Said \"hi\"");
    EXPECT_EQ(field("solo@example.com", "City"), "");
    EXPECT_EQ(field("solo@example.com", "Comments"), "Import of entries from file \"list.csv\"");
    EXPECT_EQ(op.progressMessages.front(), "Processing Line 1");
}

TEST_P(Import, DialogOkChecksTheGroupAndReadsTheFile) {
    dir.write("list.txt", "r1@example.com\n\nr2@example.com\n");
    views::ImportRequest req;
    req.file = dir.file("list.txt");
    req.group = "";
    op.expectChooseGroup("You have specified an unsupported Group Name, .", std::nullopt, true);
    EXPECT_FALSE(importer->btnOKClick(req));
    req.group = "news,sales";
    settings.AckManualEntries = false; // "Do not send when manually entering or importing" ticked
    op.expect(BoxKind::Information, Buttons::Ok, "Processing of 2 entries has been completed", Answer::Ok);
    views::ImportResult r;
    EXPECT_TRUE(importer->btnOKClick(req, &r));
    EXPECT_EQ(r.processed, 2);
    EXPECT_EQ(entries().size(), 4u); // each address in both groups
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(acks.empty());

    // Multiple columns without a visit to the settings: field 1 the address, field 2 the group;
    // with the box unticked the entries are acknowledged.
    dir.write("cols.csv", "m1@example.com,staff\n");
    views::ImportRequest cols;
    cols.file = dir.file("cols.csv");
    cols.singleColumn = false;
    settings.AckManualEntries = true;
    op.expect(BoxKind::Plain, Buttons::Ok, "1 entries have been processed!", Answer::Ok);
    EXPECT_TRUE(importer->btnOKClick(cols));
    EXPECT_EQ(field("m1@example.com", "Category"), "staff");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].address, "m1@example.com");

    req.file = dir.file("missing.txt");
    op.expect(BoxKind::Error, Buttons::Ok, "Error encountered opening your import file!", Answer::Ok);
    EXPECT_TRUE(importer->btnOKClick(req));
}

TEST(ImportReason, OnlySlashSeparatesFolders) {
    EXPECT_EQ(orv::views::Importer::reasonFor("/tmp/in/list.csv"),
              "Import of entries from file \"list.csv\"");
    EXPECT_EQ(orv::views::Importer::reasonFor("/tmp/in/a\\b.txt"),
              "Import of entries from file \"a\\b.txt\"");
}
