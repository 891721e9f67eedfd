// The list view's modes: each tab's filter expression, compiled through the filter language so no
// text of a group name or a stored mode reaches SQL except as a bound value.
#include "views/list_view.h"

#include "views/search_hits.h"

#include "core/dates.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/filtered_entries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace orv::views {

namespace {
const char *kNoGroupsNotice =
    "You have not added any groups to your Group List.  Groups allow you to categorize "
    "your mailing list and send messages only to specific users.  You can specify "
    "your groups under View|Options.";
const char *kBigDatabaseQuestion =
    "Your database is quite large and you may be experiencing slow start-up and refreshes.  You should limit "
    "the size of your DB Record Cache.  Do you want to do this now?";

// Fragments match only when both the SQL text and the bound parameters are equal.
bool sameFragment(const listdb::SqlFragment &a, const listdb::SqlFragment &b) {
    return a.sql == b.sql && a.params == b.params;
}
} // namespace

std::string groupFilterExpression(const std::vector<std::string> &ticked, bool showGroups) {
    // Hide uses AND of "<>" so an entry passes only when it is in none of the ticked groups. Show
    // uses OR of "=" so any one group suffices.
    const std::string join = showGroups ? " OR " : " AND ";
    const std::string cmp = showGroups ? "=" : "<>";
    std::string out;
    for (const auto &name : ticked) {
        if (!out.empty())
            out += join;
        out += "(Category " + cmp + " " + listdb::filterTextLiteral(core::trim(name)) + ")";
    }
    return out;
}

// A BounceMax of 0 or below gives "Bounces > 5", and 1 to 5 gives "Bounces > 3". Above that it is
// half, rounded down: 9 gives "Bounces > 4".
std::string frequentBouncesFilter(int bounceMax) {
    if (bounceMax <= 0)
        return "Bounces > 5";
    if (bounceMax <= 5)
        return "Bounces > 3";
    return "Bounces > " + std::to_string(bounceMax / 2);
}

std::string dateTimeOfSerial(double serial) {
    double whole = std::floor(serial);
    // The fraction is rounded to whole seconds. A rounding up to 86400 rolls over to midnight of
    // the next day. For example, 45000.75 gives day 45000 and 64800 seconds, which is " 18:00:00".
    long seconds = std::lround((serial - whole) * 86400.0);
    long day = static_cast<long>(whole);
    if (seconds >= 86400)
        ++day, seconds -= 86400;
    char time[40];
    std::snprintf(time, sizeof time, " %02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return core::dateText(core::dateFromDayNumber(day)) + time;
}

ListView::ListView(listdb::Database &db, core::Settings &settings, core::Operator &op)
    : now([] { return core::nowDaySerial(); }), db_(db), settings_(settings), op_(op) {}

std::vector<std::string> ListView::groupList() const {
    std::vector<std::string> out = settings_.Cats;
    // The stable sort keeps names that differ only in letter case in their settings order.
    std::stable_sort(out.begin(), out.end(), [](const std::string &a, const std::string &b) {
        return core::lowerAscii(a) < core::lowerAscii(b);
    });
    return out;
}

listdb::SqlFragment ListView::currentFilter() const {
    // With the filter off, an empty fragment selects every entry.
    if (!filtered_)
        return {};
    listdb::SqlFragment f = db_.store().compile(filter_);
    // The Search tab's fixed expression is recognised by compiling it. It is then replaced by this
    // instance's hits when an instance is attached.
    if (hits && sameFragment(f, db_.store().compile(kSearchHitFilter)))
        return hits->filter();
    return f;
}

std::int64_t ListView::recordCount() const {
    return db_.store().countWhere(currentFilter());
}

void ListView::setFilter(const std::string &expression, bool on) {
    filter_ = expression;
    filtered_ = on;
}

std::string ListView::GetSpecialSearchFilter() const {
    switch (state.special) {
    case SpecialNewEntries:
        return "NewUser = TRUE";
    case SpecialLastSevenDays:
        // The window starts exactly seven days before now, time of day included, and is compared
        // as date-time text.
        return "InsertDate > '" + dateTimeOfSerial(now() - 7.0) + "'";
    case SpecialNoSendingRights:
        return "SendRights = FALSE";
    case SpecialFrequentBounces:
        return frequentBouncesFilter(settings_.BounceMax);
    case SpecialTagged:
        return "Tagged = TRUE";
    default:
        return "";
    }
}

void ListView::SetGroupFilter() {
    // Ticks are read in the check list's order, which is alphabetical.
    std::vector<std::string> ticked;
    // Ticks are matched ignoring letter case. Ticked names no longer in the group list are
    // dropped. With nothing ticked, the expression is empty and the filter is off, so all entries
    // show.
    for (const auto &g : groupList())
        if (std::any_of(state.ticked.begin(), state.ticked.end(),
                        [&](const std::string &t) { return core::sameText(t, g); }))
            ticked.push_back(g);
    std::string expression = groupFilterExpression(ticked, state.showGroups);
    setFilter(expression, !expression.empty());
}

void ListView::largeDatabaseAdvice() {
    // The advice applies only above 8000 entries and only once. The shown flag is set before
    // asking, so answering No also stops it from coming back.
    if (!offerCacheAdvice || db_.EntryCount <= 8000 || settings_.ShownBigDBWarning || settings_.LimitDBCache)
        return;
    settings_.ShownBigDBWarning = true;
    if (op_.messageBox(core::BoxKind::Information, core::Buttons::YesNo, kBigDatabaseQuestion) ==
        core::Answer::Yes) {
        settings_.LimitDBCache = true;
        settings_.DBCacheSize = 2000;
    }
}

void ListView::UpdateDisplay(bool rebuild) {
    // Unfiltered, the count taken here already covers every entry. Filtered, EntryCount keeps its
    // earlier value for the advice check.
    if (!filtered_)
        db_.EntryCount = recordCount();
    largeDatabaseAdvice();
    if (rebuild) {
        switch (state.tab) {
        case TabInformation:
        case TabAll:
            // The Information and All tabs keep the filter text but switch it off.
            setFilter(filter_, false);
            break;
        case TabGroups:
            SetGroupFilter();
            break;
        case TabSearch:
            if (state.search.field.empty())
                state.search.field = "E-mail";
            setFilter(kSearchHitFilter, true);
            break;
        case TabOther:
            setFilter(GetSpecialSearchFilter(), true);
            break;
        }
    }
    // The mode string carries the filter only while it is on. The Other tab with "Tagged = TRUE"
    // active becomes the tab digit followed by "Tagged = TRUE".
    mode_ = std::to_string(state.tab) + (filtered_ ? filter_ : std::string());
    std::int64_t count = recordCount();
    if (!filtered_) {
        db_.EntryCount = count;
        caption_ = "  " + std::to_string(count) + " Records";
    } else {
        // The total is read again too: after a deletion under a filter a remembered total is stale.
        db_.EntryCount = db_.countEntries();
        caption_ = "  Found " + std::to_string(count) + " Records." +
                   "  Total DB Records: " + std::to_string(db_.EntryCount);
    }
    if (displayChanged)
        displayChanged();
}

void ListView::tbcDatabaseChange(int tab) {
    // Out-of-range tab numbers are pulled into 0 to 4.
    state.tab = std::clamp(tab, 0, 4);
    if (StartUpComplete && state.tab == TabGroups) {
        // The notice appears only after startup, and only when the group list is empty or holds
        // just "default" (ignoring letter case and spaces).
        auto groups = settings_.Cats;
        if (groups.empty() || (groups.size() == 1 && core::sameText(core::trim(groups[0]), "default")))
            op_.inform(kNoGroupsNotice);
    }
    UpdateDisplay(true);
    if (UpdateInfoDisplay)
        UpdateInfoDisplay(state.tab);
}

void ListView::cmbOtherSearchChange(int index) {
    struct Texts {
        const char *sel, *selHint, *all, *allHint;
    };
    // The rows follow the order of the special searches. The row of nulls leaves the previous
    // captions in place.
    static const Texts kTexts[] = {
        {"Mark Viewed", "Mark the selected entries as viewed", "Mark All Viewed",
         "Mark all entries as viewed"},
        {nullptr, nullptr, nullptr, nullptr},
        {"Allow Sending", "Allow the selected users to send messages to your groups", "Allow All Sending",
         "Allow all users to send messages to your groups"},
        {"Delete Entry", "Deletes the selected entries from your database", "Delete All",
         "Deletes all displayed entries from the database"},
        {"Clear Tag", "Clears the 'tag' from the selected entries", "Clear All Tags",
         "Clears the 'tag' from all displayed entries"},
    };
    // Any index outside the listed searches becomes no search, which disables the buttons.
    state.special = (index >= SpecialNewEntries && index <= SpecialTagged) ? index : SpecialNone;
    buttons_.visible = state.special != SpecialLastSevenDays;
    buttons_.enabled = state.special != SpecialNone;
    if (state.special != SpecialNone && kTexts[state.special].sel) {
        const Texts &t = kTexts[state.special];
        buttons_.selCaption = t.sel;
        buttons_.selHint = t.selHint;
        buttons_.allCaption = t.all;
        buttons_.allHint = t.allHint;
    }
    UpdateDisplay(true);
}

void ListView::SetCurrentMode(const std::string &mode) {
    // An empty mode string or one not starting with a digit gives the Information tab with no
    // filter.
    if (mode.empty() || !std::isdigit(static_cast<unsigned char>(mode[0]))) {
        state.tab = TabInformation;
        setFilter("", false);
    } else {
        state.tab = mode[0] - '0';
        std::string rest = mode.substr(1);
        bool usable = state.tab <= TabOther;
        if (usable) {
            try {
                // The stored expression is compiled only to test it. A parse error or a tab digit
                // beyond the last tab falls back to the whole list.
                listdb::compileFilter(rest);
            } catch (const listdb::FilterError &) {
                usable = false;
            }
        }
        if (usable) {
            // An empty expression leaves the filter off.
            setFilter(rest, !rest.empty());
        } else {
            state.tab = TabAll;
            setFilter("", false);
        }
    }
    // UpdateDisplay runs without rebuilding, so the tab's own filter does not replace the restored
    // one.
    UpdateDisplay(false);
}

std::string ListView::modeToStore() const {
    return settings_.AlwaysStartInInfo ? std::string() : mode_;
}

std::string ListView::GetModeEntriesText() const {
    switch (state.tab) {
    case TabGroups:
        return state.showGroups ? "Contacts from Selected Groups"
                                : "Contacts excluding those from Selected Groups";
    case TabSearch:
        return "Contacts from Current Search";
    case TabOther:
        return "Contacts from the Special Search";
    default:
        return "All Database Contacts";
    }
}

} // namespace orv::views
