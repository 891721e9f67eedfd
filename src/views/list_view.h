// The list view's modes: the filter of each tab, the group filter, the special searches' expressions,
// the record-count caption, the stored mode string and the large-database advice.
#pragma once

#include "listdb/filter_expression.h"
#include "views/view_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core
namespace orv::listdb {
class Database;
}

namespace orv::views {

class SearchHits;

// The two buttons of the Other tab.
struct SpecialButtons {
    bool visible = true, enabled = false;
    std::string selCaption = "Select", selHint, allCaption = "Select All", allHint;
};

// The filter expression of the Search tab.
inline const char *kSearchHitFilter = "SearchHit = TRUE";

class ListView {
public:
    ListView(listdb::Database &db, core::Settings &settings, core::Operator &op);

    ViewState state;
    bool StartUpComplete = false;
    // The current date-time as a day serial (days from 1899-12-30 with the time as fraction); the
    // system clock unless the front end hands its own.
    std::function<double()> now;
    // The search hits of this program instance; the Search tab shows them. Without it, the Search
    // tab reads the table's SearchHit flags as older files kept them.
    SearchHits *hits = nullptr;
    // The large-database advice concerns the grid's record cache: front ends without a grid turn it off.
    bool offerCacheAdvice = true;
    // The information page's update, run after every change of tab.
    std::function<void(int tab)> UpdateInfoDisplay;
    // Called at the end of UpdateDisplay (the desktop rebinds its grid and its caption).
    std::function<void()> displayChanged;

    // The entries table's filter as the engine would hold it.
    const std::string &filterText() const { return filter_; }
    bool filtered() const { return filtered_; }
    // The filter compiled to SQL (the Search tab's expression names this instance's hits).
    listdb::SqlFragment currentFilter() const;
    // Entries passing the current filter (all when it is off).
    std::int64_t recordCount() const;

    // Re-applies the tab's mode when rebuilding, rebuilds the mode string and the count caption.
    void UpdateDisplay(bool rebuild);
    void rdballClick() { UpdateDisplay(true); }
    // Builds and applies the group filter from the ticks and the radio choice.
    void SetGroupFilter();
    // The expression of the chosen special search (the seven-day window moves with the clock).
    std::string GetSpecialSearchFilter() const;
    // A change of tab: the no-groups notice on the groups tab, then UpdateDisplay with rebuilding.
    void tbcDatabaseChange(int tab);
    // A choice of special search: the buttons' state, then UpdateDisplay with rebuilding.
    void cmbOtherSearchChange(int index);
    const SpecialButtons &specialButtons() const { return buttons_; }

    // The mode string: the tab digit and the active filter expression.
    const std::string &CurrentMode() const { return mode_; }
    // Restores a stored mode string (a digit, then the expression). A stored expression that no
    // longer parses, or a tab digit beyond the last tab, gives the whole list.
    void SetCurrentMode(const std::string &mode);
    // The value written to CurrentMode at exit (empty with AlwaysStartInInfo).
    std::string modeToStore() const;
    // The description of the current selection.
    std::string GetModeEntriesText() const;
    // The record-count caption, lblcount.
    const std::string &countCaption() const { return caption_; }

    // The group list as the check list holds it: sorted, letter case ignored.
    std::vector<std::string> groupList() const;

private:
    void setFilter(const std::string &expression, bool on);
    void largeDatabaseAdvice();

    listdb::Database &db_;
    core::Settings &settings_;
    core::Operator &op_;
    std::string filter_;
    bool filtered_ = false;
    std::string mode_ = "0";
    std::string caption_;
    SpecialButtons buttons_;
};

// "(Category = 'gold') OR (Category = 'silver')" for display, with "<>" and AND for hide; names are
// trimmed and written as literals (a quote inside is doubled). Empty when nothing is ticked.
std::string groupFilterExpression(const std::vector<std::string> &ticked, bool showGroups);
// The Frequent Bounces expression for a BounceMax.
std::string frequentBouncesFilter(int bounceMax);
// "YYYY-MM-DD HH:MM:SS" of a day serial.
std::string dateTimeOfSerial(double serial);

} // namespace orv::views
