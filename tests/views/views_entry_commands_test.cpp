// The operator's commands on selected rows and on the whole list, on either engine: the entries
// change as the command says and the statistics do not move (these commands count nothing).
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "views/selection_commands.h"
#include "views/whole_list_commands.h"

using namespace orv;
using namespace orv::test;
using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
// Builds both command objects over the fixture's ops, with one Progress bound to the scripted
// operator. The SaveDatabase and reapplyView hooks are replaced by counters, so each test can
// check how often a command saved or refreshed the view.
struct Commands : EntryOnEngine {
    core::Progress progress{op};
    std::unique_ptr<views::SelectionCommands> sel;
    std::unique_ptr<views::WholeListCommands> whole;
    // Both counters start at zero for every test; views counts re-applies from either command
    // object.
    int saves = 0, views = 0;
    void SetUp() override {
        // Runs first so that ops exists before the command objects are built from *ops.
        EntryFixture::SetUp();
        sel = std::make_unique<views::SelectionCommands>(*ops, progress);
        whole = std::make_unique<views::WholeListCommands>(*ops, progress);
        whole->SaveDatabase = [this] { ++saves; };
        // One lambda serves both objects, so a single views count covers selection and whole-list
        // commands alike.
        sel->reapplyView = whole->reapplyView = [this] { ++views; };
    }
    // Ascending Index order, so ix[0] is the first seeded row and tests select rows by their
    // seeding position.
    std::vector<std::int64_t> indexes() {
        std::vector<std::int64_t> out;
        for (const auto &t : queryTexts("SELECT \"Index\" FROM mailist ORDER BY \"Index\""))
            out.push_back(std::stoll(t));
        return out;
    }
    // Bounces, SendRights, Tagged and NewUser of the address's entry ("-" for NULL).
    std::string flags(const std::string &item) {
        std::string out;
        for (const char *c : {"Bounces", "SendRights", "Tagged", "NewUser"}) {
            const std::string v = field(item, c);
            // The fixture's field returns "<null>" for NULL, so "00--" reads as Bounces 0,
            // SendRights 0, and Tagged and NewUser both NULL.
            out += v == "<null>" ? "-" : v;
        }
        return out;
    }
    // Many rows at once, in one transaction.
    void seedMany(int n, const std::function<std::string(int)> &item) {
        // One transaction around all the inserts keeps seeding thousands of rows quick.
        runSql("BEGIN");
        for (int i = 0; i < n; ++i)
            seed(item(i), "news");
        runSql("COMMIT");
    }
    void TearDown() override {
        // No command here counts a subscription, removal or bounce.
        EXPECT_TRUE(db.store().dailyRows("").empty());
        EXPECT_TRUE(db.store().groupRows().empty());
        EntryOnEngine::TearDown();
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, Commands, kEngines, engineName);

TEST_P(Commands, ChangeGroupSkipsAndDeletes) {
    seed("a@example.com", "news");
    seed("a@example.com", "sales");
    seed("b@example.com", "news");
    seed("c@example.com", "SALES");
    // The prompt counts the three selected rows; "sales" is the operator's scripted choice.
    op.expectChooseGroup("Please enter a group for these 3 entries", "sales");
    auto ix = indexes();
    // "news" is the group shown first in the chooser, as checked below.
    EXPECT_TRUE(sel->mkChangeCategoryClick({ix[0], ix[2], ix[3]}, "news"));
    // a|news is deleted (a is in sales already), b moves, c is skipped (same group, other case).
    EXPECT_EQ(entries(), (std::vector<std::string>{"a@example.com|sales", "b@example.com|sales",
                                                   "c@example.com|SALES"}));
    EXPECT_EQ(op.chooseGroupsShown[0].initial, "news");
    EXPECT_EQ(op.progressMessages.back(), "Setting group to sales");
    EXPECT_EQ(views, 1);

    sel->mkChangeCategoryClick({}, "news"); // no selection: a beep
    EXPECT_EQ(op.beeps, 1);
}

TEST_P(Commands, DeleteAndMoveToBlocked) {
    for (const char *a : {"d1@example.com", "D2@Example.com", "d3@example.com"})
        seed(a, "news");
    auto ix = indexes();
    // Answering No leaves the row in place, and the call reports 0 deleted.
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 1 selected entries?", Answer::No);
    EXPECT_EQ(sel->mkDeleteClick({ix[0]}), 0);
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 1 selected entries?", Answer::Yes);
    EXPECT_EQ(sel->mkDeleteClick({ix[0]}), 1);
    EXPECT_TRUE(logMessages().empty());

    settings.Never = {"d2@example.com"};
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to move the 2 selected entries to your never send list?", Answer::Yes);
    EXPECT_EQ(sel->mkaddtoneverClick({ix[1], ix[2]}), 2);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(settings.Never,
              (std::vector<std::string>{"d2@example.com", "d2@example.com", "d3@example.com"}));
    // The progress message names the row being moved, so the last one seen is d3.
    EXPECT_EQ(op.progressMessages.back(), "Moving Record, d3@example.com");
}

TEST_P(Commands, BatchChanges) {
    seed("e1@example.com", "news", 4);
    seed("e2@example.com", "news", 5);
    auto ix = indexes();
    // The seeds start with 4 and 5 bounces, and Tagged and NewUser NULL.
    sel->BatchProcess(views::BatchResetBounces, {ix[0]});
    sel->BatchProcess(views::BatchSendRightsOff, {ix[0], ix[1]});
    sel->BatchProcess(views::BatchTagOn, {ix[1]});
    sel->BatchProcess(views::BatchMarkViewed, {ix[1]});
    // e1: bounces reset from 4 to 0, send rights off, the other two left NULL. e2: bounces kept at
    // 5, send rights 0, tagged 1, and marking it viewed sets NewUser to 0.
    EXPECT_EQ(flags("e1@example.com"), "00--");
    EXPECT_EQ(flags("e2@example.com"), "5010");
    std::vector<std::string> scratch;
    runSql("UPDATE mailist SET \"Name\" = 'Eve One' WHERE \"Item\" = 'e1@example.com'");
    sel->BatchProcess(views::BatchCopy, {ix[1], ix[0]}, &scratch);
    // Copy follows the order of the selection given, not the Index order, and an entry with a Name
    // is written as "Name <address>".
    EXPECT_EQ(scratch, (std::vector<std::string>{"e2@example.com", "Eve One <e1@example.com>"}));
    // 9999 matches no row; that batch is counted in the six re-applies below with the five earlier
    // batches.
    EXPECT_THROW(sel->BatchProcess(views::BatchTagOff, {ix[0], 9999}), std::runtime_error);
    EXPECT_EQ(field("e1@example.com", "Tagged"), "0"); // done before the failure
    EXPECT_EQ(views, 6); // the view is re-applied after every batch, the failed one included
    sel->BatchProcess(views::BatchTagOn, {}); // no selection: a beep, nothing re-applied
    EXPECT_EQ(op.beeps, 1);
    EXPECT_EQ(views, 6);
}

TEST_P(Commands, ResetBouncesAndDeleteAll) {
    seed("f1@example.com", "news", 3, "2024-01-02");
    seed("f2@example.com", "news", 7);
    runSql(
        "INSERT INTO mailist (\"Item\", \"Category\", \"Bounces\") VALUES ('f3@example.com', 'news', NULL)");
    EXPECT_TRUE(whole->ResetBounceCountforallEntries1Click());
    EXPECT_EQ(queryTexts("SELECT \"Bounces\" FROM mailist ORDER BY \"Index\""),
              (std::vector<std::string>{"0", "0", "0"})); // an empty count becomes 0 as well
    // Resetting the count leaves the date of the last bounce as it was.
    EXPECT_EQ(field("f1@example.com", "LastBounce"), "2024-01-02");
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "This will delete all the entries in mailing list!  Are you sure you want to continue?",
              Answer::No);
    EXPECT_FALSE(whole->DeleteAllEntries1Click());
    EXPECT_EQ(entries().size(), 3u);
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "This will delete all the entries in mailing list!  Are you sure you want to continue?",
              Answer::Yes);
    EXPECT_TRUE(whole->DeleteAllEntries1Click());
    EXPECT_TRUE(entries().empty());
    // Only the confirmed delete-all saved; the bounce reset and the refused delete called
    // SaveDatabase zero times.
    EXPECT_EQ(saves, 1);
}

TEST_P(Commands, MergeGroupsLeavesOneDefaultEntryPerAddress) {
    seed("g@example.com", "news"); // first of its address: stays when none is in Default
    seed("G@example.com", "sales");
    seed("h@example.com", "news");
    seed("h@example.com", "default"); // already in Default: this one stays
    seed("h@example.com", "staff");
    seed("i@example.com", "Default");
    const std::string first =
        "This process will convert all of your groups to the 'Default' group and remove all "
        "duplicate e-mail addresses.  It is recommended that you perform a back-up before "
        "using this feature!";
    op.expect(BoxKind::Confirmation, Buttons::OkCancel, first, Answer::Cancel);
    EXPECT_FALSE(whole->MergeAllCategories1Click());
    op.expect(BoxKind::Confirmation, Buttons::OkCancel, first, Answer::Ok)
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "Are you sure you have backed up and are ready to continue?", Answer::No);
    EXPECT_FALSE(whole->MergeAllCategories1Click());
    // Refusing at either question leaves all six rows.
    EXPECT_EQ(entries().size(), 6u);
    op.expect(BoxKind::Confirmation, Buttons::OkCancel, first, Answer::Ok)
        .expect(BoxKind::Confirmation, Buttons::YesNo,
                "Are you sure you have backed up and are ready to continue?", Answer::Yes);
    EXPECT_TRUE(whole->MergeAllCategories1Click());
    EXPECT_EQ(entries(), (std::vector<std::string>{"g@example.com|Default", "h@example.com|Default",
                                                   "i@example.com|Default"}));
    EXPECT_EQ(indexes(), (std::vector<std::int64_t>{1, 4, 6}));
    EXPECT_EQ(saves, 1);
}

TEST_P(Commands, ExceptionScanDeletesAndCancels) {
    // The empty pattern deletes nothing, and "SPAM" matches Spammer despite the case.
    settings.Except = {"", "SPAM", "__"};
    seedMany(2500, [](int i) { return (i % 500 == 7 ? "x__" : "ok") + std::to_string(i) + "@example.com"; });
    seed("Spammer@example.com", "sales");
    // Five x__ rows (i = 7, 507, 1007, 1507, 2007) plus Spammer make 6, which leaves 2,501 − 6 =
    // 2,495 rows.
    EXPECT_EQ(whole->ScanDBForExceptions(), 6);
    auto errors = fileLines("Errors.txt");
    ASSERT_EQ(errors.size(), 6u);
    // Each deleted entry goes to Errors.txt as "ADD address group", in row order.
    EXPECT_EQ(errors.front(), "ADD x__7@example.com news");
    EXPECT_EQ(errors.back(), "ADD Spammer@example.com sales");
    EXPECT_EQ(entries().size(), 2495u);
    EXPECT_FALSE(op.progressOpen);

    // Cancel at the second look at the Cancel button: what was checked before stays done.
    runSql("DELETE FROM mailist");
    seedMany(3000,
             [](int i) { return (i % 1000 == 500 ? "x__" : "ok") + std::to_string(i) + "@example.com"; });
    // Cancel comes at the second pump from the current count and is confirmed with Yes; the scan
    // returns what it had deleted by then.
    op.cancelAtPump(op.pumps + 2);
    op.expect(BoxKind::Confirmation, Buttons::YesNo, "Are you sure you want to cancel processing?",
              Answer::Yes);
    EXPECT_EQ(whole->ScanDBForExceptions(), 1); // the hit at 500 only; 1500 and 2500 were never reached
}
