// The search: a text contained in one field, letter case counting with "Match Case", ASCII letter case
// ignored without it, an empty text finding empty fields; the list's store runs it into the hits.
#include "views/search.h"

#include "views/list_view.h"
#include "views/search_hits.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/list_store.h"

#include <stdexcept>

namespace orv::views {

namespace {
const char *kExclusiveRefusal =
    "You cannot perform a search because database access is set to exclusive.  "
    "Disable this setting under View|Options, Other, Advanced, and restart ORV in "
    "order to perform searches.";

// The gauge is hidden on every way out.
struct GaugeGuard {
    core::Operator &op;
    ~GaugeGuard() { op.statusGauge(false, 0); }
};
} // namespace

const std::vector<SearchField> &searchFields() {
    static const std::vector<SearchField> kFields = {
        {"E-mail", "Item"},     {"Group", "Category"},  {"Full Name", "Name"},  {"First Name", "Salutation"},
        {"Surname", "Surname"}, {"Company", "Company"}, {"Address", "Address"}, {"City", "City"},
        {"State", "State"},     {"ZIP", "ZIP"},         {"Country", "Country"}, {"Comments", "Comments"},
    };
    return kFields;
}

std::optional<std::string> searchFieldFor(const std::string &captionOrField) {
    for (const auto &f : searchFields())
        if (core::sameText(f.caption, captionOrField) || core::sameText(f.field, captionOrField))
            return std::string(f.field);
    return std::nullopt;
}

Search::Search(listdb::Database &db, core::Logs &logs, core::Operator &op, SearchHits &hits, ListView &view)
    : db_(db), logs_(logs), op_(op), hits_(hits), view_(view) {}

bool Search::btnSearchClick(SearchKind kind) {
    logs_.debug("btnSearchClick", "Commence");
    if (view_.state.search.field.empty()) {
        logs_.debug("btnSearchClick", "End");
        return false;
    }
    if (db_.DBIsExclusive) {
        op_.inform(kExclusiveRefusal);
        logs_.debug("btnSearchClick", "End");
        return false;
    }
    bool ok = true;
    try {
        GaugeGuard gauge{op_};
        runSearch(kind);
    } catch (const std::exception &e) {
        ok = false;
        logs_.debug("btnSearchClick", std::string("Search Error: ") + e.what());
        op_.inform(std::string("An error was encountered performing your search: ") + e.what());
    }
    logs_.debug("btnSearchClick", "End");
    return ok;
}

void Search::runSearch(SearchKind kind) {
    hits_.attach();
    // Each half of the run fills half of the gauge.
    op_.statusGauge(true, 0);
    if (kind == SearchKind::New)
        hits_.clear();
    op_.statusGauge(true, 50);
    const SearchState &s = view_.state.search;
    auto column = searchFieldFor(s.field);
    if (!column)
        throw std::invalid_argument("Unknown search field " + s.field);
    logs_.debug("btnSearchClick", "Field=" + *column + " Text='" + s.text + "'" +
                                      (s.matchCase ? " Match Case" : "") +
                                      (kind == SearchKind::Within ? " Within" : ""));
    logs_.debug("btnSearchClick", "Performing Search");
    db_.store().search({*column, s.text, s.matchCase, kind == SearchKind::Within},
                       [&](int percent) { op_.statusGauge(true, 50 + percent / 2); });
    // The counts of the trace cost a pass each on a large list: only when the trace is written.
    if (logs_.debugLogging()) {
        logs_.debug("btnSearchClick", "Unfiltered Count: " + std::to_string(db_.countEntries()));
        const std::int64_t found = db_.store().countWhere(hits_.filter());
        logs_.debug("btnSearchClick", "Filtered Count: " + std::to_string(found));
        logs_.debug("btnSearchClick", "Called dmml.tblml.enablecontrols");
        logs_.debug("btnSearchClick", "Refreshed dxDBGrid1, count is: " + std::to_string(found));
    }
    view_.state.tab = TabSearch;
    view_.UpdateDisplay(true);
    searchResultsAvailable = true;
}

} // namespace orv::views
