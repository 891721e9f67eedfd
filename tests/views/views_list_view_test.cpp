// The list view's modes: each tab's expression and count caption, showing and hiding groups, the
// special searches with their buttons, the stored mode's round trip and the large-database advice.
#include "listdb/entry_fixture.h"

#include "listdb/filtered_entries.h"
#include "views/list_view.h"

using namespace orv;
using namespace orv::test;
using views::ListView;

namespace {
struct ListViewTest : EntryFixture {
    std::unique_ptr<ListView> view;
    void SetUp() override {
        EntryFixture::SetUp();
        view = std::make_unique<ListView>(db, settings, op);
        // The clock is fixed so that the seven-day special search has a cutoff that does not move
        // between runs.
        view->now = [] { return 46000.5; }; // 2025-12-09 12:00:00
        settings.Cats = {"bronze", "gold", "silver"};
        seed("a@example.com", "gold");
        seed("b@example.com", "silver");
        seed("c@example.com", "bronze");
        seed("d@example.com", "gold", 7);
    }
    void setColumn(const std::string &item, const std::string &assignment) {
        // The assignment is spliced into the statement text as it stands, so callers pass a ready
        // SET list; only the item is bound as a parameter.
        listdb::Statement s(db.handle(), "UPDATE mailist SET " + assignment + " WHERE Item = ?1");
        s.bind(1, item);
        s.run();
    }
};
} // namespace

// A mode is the tab digit followed by that tab's filter expression. Unfiltered tabs get the short
// "N Records" caption, and filtered tabs get the found/total caption.
TEST_F(ListViewTest, EachTabHasItsExpressionCaptionAndDescription) {
    struct Case {
        int tab;
        std::string mode, caption, description;
    };
    // The ticks and the special search are set once before the loop, so tab 2 filters on gold (a
    // and d, 2 found) and tab 4 on Bounces > 5 (d, 1 found).
    view->state.ticked = {"gold"};
    view->state.special = views::SpecialFrequentBounces;
    const Case cases[] = {
        {0, "0", "  4 Records", "All Database Contacts"},
        {1, "1", "  4 Records", "All Database Contacts"},
        {2, "2(Category = 'gold')", "  Found 2 Records.  Total DB Records: 4",
         "Contacts from Selected Groups"},
        {3, "3SearchHit = TRUE", "  Found 0 Records.  Total DB Records: 4", "Contacts from Current Search"},
        {4, "4Bounces > 5", "  Found 1 Records.  Total DB Records: 4", "Contacts from the Special Search"},
    };
    for (const auto &c : cases) {
        view->tbcDatabaseChange(c.tab);
        EXPECT_EQ(view->CurrentMode(), c.mode) << c.tab;
        EXPECT_EQ(view->countCaption(), c.caption) << c.tab;
        EXPECT_EQ(view->GetModeEntriesText(), c.description) << c.tab;
    }
    // Switching tabs filters the view only; the database's own count stays at the four seeded
    // entries.
    EXPECT_EQ(db.EntryCount, 4);

    std::vector<int> infoUpdates;
    // Each tab change reports its tab index to UpdateInfoDisplay, in the order the tabs are
    // chosen.
    view->UpdateInfoDisplay = [&](int tab) { infoUpdates.push_back(tab); };
    view->tbcDatabaseChange(0);
    view->tbcDatabaseChange(3);
    EXPECT_EQ(infoUpdates, (std::vector<int>{0, 3}));
}

TEST_F(ListViewTest, GroupFilterShowsOrHidesTheTickedGroups) {
    // Names are trimmed before quoting, as " silver " shows. Showing joins equalities with OR, and
    // hiding joins inequalities with AND.
    EXPECT_EQ(views::groupFilterExpression({"gold", " silver "}, true),
              "(Category = 'gold') OR (Category = 'silver')");
    EXPECT_EQ(views::groupFilterExpression({"gold", "silver"}, false),
              "(Category <> 'gold') AND (Category <> 'silver')");
    // A quote in a name stays inside its literal.
    EXPECT_EQ(views::groupFilterExpression({"o'brien"}, true), "(Category = 'o''brien')");

    // The ticked "gold" comes out spelled "Gold", as settings.Cats holds it. It matches a and d,
    // and silver matches b, for 3 records.
    settings.Cats = {"silver", "Gold", "bronze"};
    view->state.ticked = {"silver", "gold"};
    view->tbcDatabaseChange(views::TabGroups);
    EXPECT_EQ(view->filterText(), "(Category = 'Gold') OR (Category = 'silver')"); // list order
    EXPECT_EQ(view->recordCount(), 3);
    // rdballClick rebuilds the filter after showGroups changes. Hiding gold and silver leaves only
    // c.
    view->state.showGroups = false;
    view->rdballClick();
    EXPECT_EQ(view->recordCount(), 1); // bronze only
    EXPECT_EQ(view->GetModeEntriesText(), "Contacts excluding those from Selected Groups");

    // Nothing ticked: every entry in both choices, and the unfiltered caption.
    view->state.ticked.clear();
    // With an empty tick list neither choice builds an expression, so the mode is the bare "2" and
    // the caption is the unfiltered one.
    for (bool show : {true, false}) {
        view->state.showGroups = show;
        view->rdballClick();
        EXPECT_FALSE(view->filtered());
        EXPECT_EQ(view->countCaption(), "  4 Records");
        EXPECT_EQ(view->CurrentMode(), "2");
    }
}

TEST_F(ListViewTest, NoGroupsNoticeOnlyAfterStartUp) {
    // No groups and a single group both count as having no groups for the notice.
    for (auto groups : {std::vector<std::string>{}, std::vector<std::string>{"default"}}) {
        settings.Cats = groups;
        view->StartUpComplete = false;
        // No box is expected here, so a notice during start-up would not match the operator's
        // script.
        view->tbcDatabaseChange(views::TabGroups); // no box during start-up
        view->StartUpComplete = true;
        op.expect(BoxKind::Information, Buttons::Ok, "You have not added any groups to your Group List.",
                  Answer::Ok, true);
        view->tbcDatabaseChange(views::TabGroups);
        // verifyDone confirms that the notice expected once start-up was complete was actually
        // shown.
        op.verifyDone();
    }
    settings.Cats = {"default", "news"};
    // Nothing is expected of the operator, so two groups must pass without any box.
    view->tbcDatabaseChange(views::TabGroups); // no notice with two groups
}

TEST_F(ListViewTest, FrequentBouncesThresholdFollowsBounceMax) {
    // Every row fits half the maximum by integer division, raised to at least 3, with 0 giving 5.
    // For example, 7/2 = 3, 5/2 = 2 becomes 3, and 20/2 = 10.
    const std::pair<int, const char *> cases[] = {
        {0, "Bounces > 5"}, {1, "Bounces > 3"},  {5, "Bounces > 3"},  {6, "Bounces > 3"},
        {7, "Bounces > 3"}, {10, "Bounces > 5"}, {11, "Bounces > 5"}, {20, "Bounces > 10"}};
    for (auto [max, expr] : cases)
        EXPECT_EQ(views::frequentBouncesFilter(max), expr) << max;
}

TEST_F(ListViewTest, SpecialSearchesWithTheirButtons) {
    setColumn("a@example.com", "NewUser = 1, Tagged = 1");
    setColumn("b@example.com", "SendRights = 0, InsertDate = '2025-12-05 08:00:00'");
    setColumn("c@example.com", "InsertDate = '2025-12-01 08:00:00'");
    // The Other tab with no special search chosen still counts as filtered, so the caption shows 4
    // found out of 4.
    view->tbcDatabaseChange(views::TabOther);
    // None chosen: filtered with an empty expression, both numbers equal, buttons disabled.
    EXPECT_EQ(view->countCaption(), "  Found 4 Records.  Total DB Records: 4");
    EXPECT_FALSE(view->specialButtons().enabled);
    EXPECT_EQ(view->CurrentMode(), "4");

    struct Case {
        int item;
        std::string filter;
        int count;
        bool visible;
        std::string sel, all;
    };
    // Only b's insert date falls after the seven-day cutoff, so item 1 counts 1. That item hides
    // the buttons and keeps item 0's captions, while every other item shows its own pair.
    const Case cases[] = {
        {0, "NewUser = TRUE", 1, true, "Mark Viewed", "Mark All Viewed"},
        {1, "InsertDate > '2025-12-02 12:00:00'", 1, false, "Mark Viewed", "Mark All Viewed"},
        {2, "SendRights = FALSE", 1, true, "Allow Sending", "Allow All Sending"},
        {3, "Bounces > 5", 1, true, "Delete Entry", "Delete All"},
        {4, "Tagged = TRUE", 1, true, "Clear Tag", "Clear All Tags"},
    };
    for (const auto &c : cases) {
        view->cmbOtherSearchChange(c.item);
        EXPECT_EQ(view->filterText(), c.filter);
        EXPECT_EQ(view->recordCount(), c.count) << c.filter;
        EXPECT_EQ(view->specialButtons().visible, c.visible);
        EXPECT_TRUE(view->specialButtons().enabled);
        EXPECT_EQ(view->specialButtons().selCaption, c.sel); // item 1 leaves the captions as they were
        EXPECT_EQ(view->specialButtons().allCaption, c.all);
    }
    // The seven-day window moves with the clock.
    view->now = [] { return 46003.25; };
    // After the clock advances, the cutoff is two hours before b's insert date, so b alone still
    // counts.
    view->cmbOtherSearchChange(views::SpecialLastSevenDays);
    EXPECT_EQ(view->filterText(), "InsertDate > '2025-12-05 06:00:00'");
    EXPECT_EQ(view->recordCount(), 1);
}

TEST_F(ListViewTest, StoredModeRoundTripAndBrokenModes) {
    view->state.ticked = {"gold"};
    view->tbcDatabaseChange(views::TabGroups);
    // The stored mode is the same tab-digit-plus-expression string that CurrentMode gives.
    const std::string stored = view->modeToStore();
    EXPECT_EQ(stored, "2(Category = 'gold')");

    ListView restored(db, settings, op);
    // SetCurrentMode applies the stored expression directly, without setting any ticks, so gold's
    // two entries show.
    restored.SetCurrentMode(stored);
    EXPECT_EQ(restored.state.tab, views::TabGroups);
    EXPECT_EQ(restored.recordCount(), 2);
    EXPECT_EQ(restored.CurrentMode(), stored);
    // The start-up's tab change rebuilds from the controls: no ticks, every entry.
    restored.tbcDatabaseChange(restored.state.tab);
    EXPECT_EQ(restored.recordCount(), 4);

    struct Case {
        std::string mode;
        int tab;
        bool filtered;
    };
    // Empty or non-digit modes fall back to the Information tab. A tab digit with an unparsable
    // expression, an unknown field, or a tab that does not exist falls back to the All tab. None
    // of these is filtered.
    const Case cases[] = {
        {"", views::TabInformation, false},
        {"x1", views::TabInformation, false},
        {"1", views::TabAll, false},
        {"3SearchHit = TRUE", views::TabSearch, true},
        {"4Bounces > ", views::TabAll, false},             // no longer parses
        {"2(Category = 'gold') OR", views::TabAll, false}, // no longer parses
        {"2(Nonsense = 1)", views::TabAll, false},         // unknown field
        {"7", views::TabAll, false},                       // no such tab
    };
    for (const auto &c : cases) {
        ListView v(db, settings, op);
        v.SetCurrentMode(c.mode);
        EXPECT_EQ(v.state.tab, c.tab) << c.mode;
        EXPECT_EQ(v.filtered(), c.filtered) << c.mode;
    }
    // With AlwaysStartInInfo set, no mode is stored at all.
    settings.AlwaysStartInInfo = true;
    EXPECT_EQ(view->modeToStore(), "");
}

TEST_F(ListViewTest, LargeDatabaseAdviceOncePerDatabase) {
    // 8000 generated entries plus the four seeded ones give 8004.
    listdb::exec(db.handle(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                 "INSERT INTO mailist (Item, Category) SELECT 'x' || i || '@example.com', 'gold' "
                 "FROM n");
    // Answering Yes to the advice turns on the cache limit at 2000 and records that the advice was
    // shown.
    op.expect(BoxKind::Information, Buttons::YesNo, "Your database is quite large", Answer::Yes, true);
    view->tbcDatabaseChange(views::TabAll);
    EXPECT_TRUE(settings.ShownBigDBWarning);
    EXPECT_TRUE(settings.LimitDBCache);
    EXPECT_EQ(settings.DBCacheSize, 2000);
    // ShownBigDBWarning stops a second box, and no second answer is scripted.
    view->tbcDatabaseChange(views::TabAll); // asked once
    EXPECT_EQ(view->countCaption(), "  8004 Records");
}
