// The list view's row commands on either engine: batch changes with a failing row, the
// special-search buttons, copying to the clipboard, in-line editing through the entry rules; and the
// two sorting regimes.
#include "listdb/entry_fixture.h"

#include "core/progress.h"
#include "listdb/filtered_entries.h"
#include "views/grid_layout.h"
#include "views/grid_sorting.h"
#include "views/list_commands.h"
#include "views/list_view.h"
#include "views/selection_commands.h"
#include "views/view_menus.h"

using namespace orv;
using namespace orv::test;

namespace {
// Three entries: b and c carry the bounce counts 9 and 8 that the Frequent Bounces search finds; a
// and b start as new and tagged, and only a has a name.
struct ListCommandsTest : EntryOnEngine {
    std::unique_ptr<views::SelectionCommands> selection;
    std::unique_ptr<views::ListView> view;
    std::unique_ptr<views::ListCommands> commands;
    void SetUp() override {
        EntryFixture::SetUp();
        selection = std::make_unique<views::SelectionCommands>(*ops, progress);
        view = std::make_unique<views::ListView>(db, settings, op);
        commands = std::make_unique<views::ListCommands>(*view, *selection, *ops);
        seed("a@example.com", "news");
        seed("b@example.com", "news", 9);
        seed("c@example.com", "sales", 8);
        runSql("UPDATE mailist SET \"NewUser\" = TRUE, \"Tagged\" = TRUE, \"Name\" = 'Ann Able' WHERE "
               "\"Item\" = 'a@example.com'");
        runSql("UPDATE mailist SET \"NewUser\" = TRUE, \"Tagged\" = TRUE WHERE \"Item\" = 'b@example.com'");
    }
    // Commands and view are released before the base teardown runs its closing checks.
    void TearDown() override {
        commands.reset();
        view.reset();
        EXPECT_TRUE(db.store().dailyRows("").empty()); // the row commands count nothing
        EntryOnEngine::TearDown();
    }
    // Dereferences the lookup, so the address must exist or the test fails here.
    std::int64_t idx(const std::string &item) { return *ops->LocateEmailAddress(item); }
    std::int64_t count(const std::string &filter) { return db.store().countEntries(filter); }
    // Every change of b@example.com's entry fails.
    void refuseChangesOfB() {
        // PostgreSQL needs a plpgsql function and a trigger; SQLite takes a temporary trigger with
        // RAISE(ABORT). Either way, every UPDATE of b's row fails with "record locked".
        if (pg) {
            pg->run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "IF OLD.\"Item\" = 'b@example.com' THEN RAISE EXCEPTION 'record locked'; END IF; "
                    "RETURN NEW; END $$; "
                    "CREATE TRIGGER refuse BEFORE UPDATE ON mailist FOR EACH ROW EXECUTE FUNCTION refuse()");
            return;
        }
        listdb::exec(db.handle(), "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON mailist WHEN OLD.Item = "
                                  "'b@example.com' BEGIN SELECT RAISE(ABORT, 'record locked'); END");
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ListCommandsTest, kEngines, engineName);

TEST_P(ListCommandsTest, BatchGoesOnAfterAFailingRowAndReappliesTheView) {
    // b stays at 9 bounces after the reset, so it is still found by the search afterwards.
    refuseChangesOfB();
    view->state.special = views::SpecialFrequentBounces;
    view->tbcDatabaseChange(views::TabOther);
    ASSERT_EQ(view->recordCount(), 2);
    op.expect(BoxKind::Plain, Buttons::Ok, "Error Encountered Resetting Bounce Count", Answer::Ok);
    // b's reset raises inside the batch; one error box is shown and c after it is still reset.
    commands->BatchProcess(views::BatchResetBounces,
                           {idx("a@example.com"), idx("b@example.com"), idx("c@example.com")});
    EXPECT_EQ(field("c@example.com", "Bounces"), "0");
    EXPECT_EQ(field("b@example.com", "Bounces"), "9");
    // The view was re-applied: the reset row left the Frequent Bounces search.
    EXPECT_EQ(view->countCaption(), "  Found 1 Records.  Total DB Records: 3");

    // A row that is gone ends the batch.
    EXPECT_THROW(commands->BatchProcess(views::BatchTagOn, {idx("a@example.com"), 999}), std::runtime_error);
    // An empty selection only beeps; this is the single beep the test expects.
    commands->BatchProcess(views::BatchTagOn, {});
    EXPECT_EQ(op.beeps, 1);
}

TEST_P(ListCommandsTest, SpecialSearchButtons) {
    view->tbcDatabaseChange(views::TabOther);
    view->cmbOtherSearchChange(views::SpecialNewEntries);
    // Marking a as viewed drops it from the New Entries search, leaving b.
    commands->btnSelClick({idx("a@example.com")});
    EXPECT_EQ(view->recordCount(), 1);
    // "Mark All Viewed" clears every entry, shown or not.
    ASSERT_TRUE(commands->btnAllClick());
    EXPECT_EQ(count("NewUser = TRUE"), 0);
    EXPECT_EQ(view->recordCount(), 0);

    // Tagging starts with a and b; clearing b leaves 1.
    view->cmbOtherSearchChange(views::SpecialTagged);
    commands->btnSelClick({idx("b@example.com")});
    EXPECT_EQ(count("Tagged = TRUE"), 1);
    ASSERT_TRUE(commands->btnAllClick());
    EXPECT_EQ(count("Tagged = TRUE"), 0);

    // With sending rights taken from all three, giving them back to c leaves the other 2 shown.
    runSql("UPDATE mailist SET \"SendRights\" = FALSE");
    view->cmbOtherSearchChange(views::SpecialNoSendingRights);
    commands->btnSelClick({idx("c@example.com")});
    EXPECT_EQ(view->recordCount(), 2);
    ASSERT_TRUE(commands->btnAllClick());
    EXPECT_EQ(count("SendRights = FALSE"), 0);

    // Frequent Bounces: "Delete All" deletes the shown rows after the question.
    view->cmbOtherSearchChange(views::SpecialFrequentBounces);
    // The question counts the two shown rows, b and c, not the whole table.
    op.expect(BoxKind::Confirmation, Buttons::YesNo,
              "Are you sure you want to delete the 2 selected entries?", Answer::Yes);
    ASSERT_TRUE(commands->btnAllClick());
    EXPECT_EQ(entries(), (std::vector<std::string>{"a@example.com|news"}));
    EXPECT_EQ(view->countCaption(), "  Found 0 Records.  Total DB Records: 1");

    view->cmbOtherSearchChange(views::SpecialLastSevenDays);
    EXPECT_FALSE(commands->btnAllClick()); // no buttons there
}

// An entry with a name gives "Name <address>" and one without gives the bare address; lines are
// joined by "\n".
TEST_P(ListCommandsTest, CopyGivesNameAndAddressOrTheBareAddress) {
    EXPECT_EQ(commands->CopySelRecToClipboard({idx("a@example.com"), idx("c@example.com")}),
              "Ann Able <a@example.com>\nc@example.com");
}

TEST_P(ListCommandsTest, CellEditsGoThroughTheEntryRules) {
    const std::int64_t a = idx("a@example.com");
    op.expect(BoxKind::Information, Buttons::Ok,
              "The e-mail address, not-an-address, does not appear to be valid.", Answer::Ok);
    EXPECT_FALSE(commands->editCell(a, "Item", "not-an-address"));
    // The column name matches regardless of case. The index a keeps pointing at the entry after
    // its address changes, and the group is carried over.
    EXPECT_TRUE(commands->editCell(a, "item", "ann@example.org"));
    EXPECT_EQ(field("ann@example.org", "Category"), "news");
    EXPECT_EQ(logMessages().back(), "Changed Email Address a@example.com to ann@example.org");

    op.expect(BoxKind::Information, Buttons::Ok, "'x' is not a valid integer value", Answer::Ok);
    EXPECT_FALSE(commands->editCell(a, "Bounces", "x"));
    // Surrounding spaces are trimmed before the integer check, while "x" is refused with a box and
    // no beep.
    EXPECT_TRUE(commands->editCell(a, "Bounces", " 4 "));
    EXPECT_EQ(field("ann@example.org", "Bounces"), "4");
    EXPECT_TRUE(commands->editCell(a, "Company", "O'Neil & Co"));
    EXPECT_EQ(field("ann@example.org", "Company"), "O'Neil & Co");
    EXPECT_TRUE(commands->editCell(a, "Category", "sales")); // a listed group passes unasked
    EXPECT_TRUE(commands->editCell(a, "LastBounce", "2024-03-04"));
    EXPECT_EQ(field("ann@example.org", "LastBounce"), "2024-03-04");
    // A blank date clears the field to null.
    EXPECT_TRUE(commands->editCell(a, "LastBounce", " "));
    EXPECT_EQ(field("ann@example.org", "LastBounce"), "<null>");
    EXPECT_THROW(commands->editCell(999, "Company", "x"), std::runtime_error);
    // A missing row throws runtime_error; a column that may not be edited, or that does not exist,
    // throws invalid_argument.
    EXPECT_THROW(commands->editCell(a, "Index", "7"), std::invalid_argument);
    EXPECT_THROW(commands->editCell(a, "Nope", "7"), std::invalid_argument);

    // Each toggle flips the stored value: Tagged and SendRights were both on, so both end at 0.
    EXPECT_TRUE(commands->toggleCheckCell(a, "Tagged"));
    EXPECT_EQ(field("ann@example.org", "Tagged"), "0");
    EXPECT_TRUE(commands->toggleCheckCell(a, "SendRights"));
    EXPECT_EQ(field("ann@example.org", "SendRights"), "0");
    // A missing row returns false and beeps; none of the refusals with boxes above beeped.
    EXPECT_FALSE(commands->toggleCheckCell(999, "Tagged"));
    EXPECT_EQ(op.beeps, 1);
}

TEST(GridSorting, InMemoryAndByIndex) {
    views::ViewState s;
    // All records loaded: ascending first, then alternating; the menu ticks a sorted column.
    views::headerClickInMemory(s, "Full Name");
    EXPECT_EQ(views::recordOrder(s, false).field, "Name");
    EXPECT_FALSE(views::recordOrder(s, false).descending);
    // The menu on the same column flips it to descending and ticks it; choosing another column
    // moves the tick and the order.
    views::sortingMenuClick(s, "Full Name");
    EXPECT_TRUE(views::recordOrder(s, false).descending);
    EXPECT_TRUE(views::sortingMenuTicked(s, "Full Name"));
    views::sortingMenuClick(s, "Bounces");
    EXPECT_FALSE(views::sortingMenuTicked(s, "Full Name"));
    EXPECT_EQ(views::recordOrder(s, false).field, "Bounces");

    // Limited cache: a column without an index keeps the present order; an indexed column clicked
    // twice returns the table to its primary order.
    views::ViewState l;
    // With the limited cache, a click returns true only for an indexed column and then orders by
    // that index.
    ASSERT_TRUE(views::dxDBGrid1ColumnClick(l, "E-mail"));
    EXPECT_EQ(views::recordOrder(l, true).field, "Item");
    EXPECT_FALSE(views::dxDBGrid1ColumnClick(l, "Company"));
    EXPECT_EQ(views::recordOrder(l, true).field, "Item");
    // Sorting on Name clears the mark left on the E-mail column.
    ASSERT_TRUE(views::dxDBGrid1ColumnClick(l, "Full Name"));
    EXPECT_EQ(views::recordOrder(l, true).field, "Name");
    EXPECT_EQ(views::findColumn(l, "E-mail")->sorted, views::SortNone);
    // The column can be named by its grid name as well as its caption; this second click on Name
    // returns to the primary order, shown by an empty field.
    ASSERT_TRUE(views::dxDBGrid1ColumnClick(l, "dxDBGrid1Name"));
    EXPECT_EQ(views::recordOrder(l, true).field, "");
    EXPECT_EQ(views::findColumn(l, "Full Name")->sorted, views::SortNone);
}

TEST(GridLayout, SavedAndLoadedAsTexts) {
    views::ViewState s;
    views::findColumn(s, "Company")->visible = true;
    views::findColumn(s, "Company")->width = 300;
    views::findColumn(s, "Group")->groupIndex = 0;
    views::headerClickInMemory(s, "Full Name");
    // Keys take the form "column name/property"; the Group caption is saved under
    // dxDBGrid1Category.
    auto values = views::SaveGridLayout(s, {});
    EXPECT_EQ(values.at("dxDBGrid1Company/Visible"), "1");
    EXPECT_EQ(values.at("dxDBGrid1Company/Width"), "300");
    EXPECT_EQ(values.at("dxDBGrid1Name/Sorted"), "2");
    EXPECT_EQ(values.at("dxDBGrid1Category/GroupIndex"), "0");
    EXPECT_EQ(values.at("FlatStyle"), "1");

    views::ViewState loaded;
    values["dxDBGrid1City/Width"] = "wide"; // unreadable: the current value stays
    views::LoadGridLayout(values, loaded, false);
    EXPECT_TRUE(views::findColumn(loaded, "Company")->visible);
    EXPECT_EQ(views::findColumn(loaded, "Company")->width, 300);
    // City keeps the width of a fresh ViewState, 120, because "wide" cannot be read.
    EXPECT_EQ(views::findColumn(loaded, "City")->width, 120);
    EXPECT_EQ(views::recordOrder(loaded, false).field, "Name");
    EXPECT_EQ(views::findColumn(loaded, "Group")->groupIndex, 0);

    // Limited cache: no grouping, no saved sort; the E-mail column marks the index order.
    views::ViewState limited;
    // Loading for the limited cache drops the grouping and the saved Name sort.
    views::LoadGridLayout(values, limited, true);
    EXPECT_EQ(views::findColumn(limited, "Group")->groupIndex, -1);
    EXPECT_EQ(views::findColumn(limited, "E-mail")->sorted, views::SortDescending);
    EXPECT_EQ(views::recordOrder(limited, true).field, "Item");
}

TEST(ListMenus, EnabledByTabSelectionAndSettings) {
    views::ListMenuInput in;
    // On tab 0 with rows selected, the group change, editing and sorting menus stay off.
    in.tab = 0;
    in.selectedRows = 3;
    auto info = views::listMenus(in);
    EXPECT_FALSE(info.changeGroup);
    EXPECT_FALSE(info.allowEditing);
    EXPECT_FALSE(info.sorting);

    // On tab 2 with nothing selected, delete is off while editing and the column selector are on.
    in.tab = 2;
    in.selectedRows = 0;
    auto none = views::listMenus(in);
    EXPECT_FALSE(none.deleteRecord);
    EXPECT_TRUE(none.allowEditing);
    EXPECT_TRUE(none.columnSelector);

    in.selectedRows = 1;
    in.currentSendRights = false;
    auto rows = views::listMenus(in);
    EXPECT_TRUE(rows.moveToBlocked);
    EXPECT_FALSE(rows.sendingRightsVisible); // UserSending off
    EXPECT_FALSE(rows.sendingRights);
    // With user sending on, the current row's missing send rights tick "cannot send"; the limited
    // cache hides the group panel item.
    in.userSending = true;
    in.limitDBCache = true;
    auto sending = views::listMenus(in);
    EXPECT_TRUE(sending.sendingRights);
    EXPECT_TRUE(sending.cannotSendTicked);
    EXPECT_FALSE(sending.canSendTicked);
    EXPECT_FALSE(sending.showGroupPanelVisible);
}
