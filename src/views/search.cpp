// The search: instr() in place of the engine's OCCURS with "Match Case", LIKE without it (SQLite's LIKE
// folds A to Z only, as the search must, and compares in place where upper() would copy every value
// first: less than half the time on a large list), an empty text finding empty fields.
#include "views/search.h"

#include "views/list_view.h"
#include "views/search_hits.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/filtered_entries.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <limits>
#include <stdexcept>

namespace orv::views {

namespace {
const char *kExclusiveRefusal =
    "You cannot perform a search because database access is set to exclusive.  "
    "Disable this setting under View|Options, Other, Advanced, and restart ORV in "
    "order to perform searches.";

// Shown in the debug line after the statement.
std::string paramsText(const std::vector<listdb::SqlParam> &params) {
    std::string out;
    int n = 0;
    for (const auto &p : params) {
        out += " ?" + std::to_string(++n) + "=";
        if (auto s = std::get_if<std::string>(&p))
            out += "'" + *s + "'";
        else if (auto i = std::get_if<std::int64_t>(&p))
            out += std::to_string(*i);
    }
    return out;
}

// A LIKE pattern matching values that contain the text, its pattern characters taken as they are.
std::string containing(const std::string &text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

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

SearchStatement BuildSearchStatement(const std::string &fieldCaption, const std::string &text, bool matchCase,
                                     SearchKind kind) {
    auto field = searchFieldFor(fieldCaption);
    if (!field)
        throw std::invalid_argument("Unknown search field " + fieldCaption);
    // The field comes from the fixed list above; only the text is outside input, and it is bound.
    const std::string column = "m." + listdb::quoteIdent(*field);
    std::string match;
    std::vector<listdb::SqlParam> params;
    if (text.empty()) {
        match = "coalesce(" + column + ", '') = ''";
    } else if (matchCase) {
        match = "instr(" + column + ", ?1) > 0";
        params.push_back(text);
    } else {
        match = column + " LIKE ?1 ESCAPE '\\'";
        params.push_back(containing(text));
    }
    if (kind == SearchKind::New)
        // NOT INDEXED: a scan in Index order appends to the hits; a walk of the Item index (which SQLite
        // may pick for the E-mail field) would insert them in random order, several times slower.
        return {"INSERT OR IGNORE INTO orvhits.hits(\"Index\") SELECT m.\"Index\" FROM mailist m NOT INDEXED "
                "WHERE " +
                    match + " AND m.\"Index\" BETWEEN :first AND :last",
                params};
    // The range follows the text's ?1, so the named values are numbered after it.
    return {"DELETE FROM orvhits.hits WHERE NOT EXISTS (SELECT 1 FROM mailist m WHERE m.\"Index\" = "
            "orvhits.hits.\"Index\" AND " +
                match + ") AND \"Index\" BETWEEN :first AND :last",
            params};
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
    sqlite3 *db = db_.handle();
    hits_.attach();
    // Each half of the run fills half of the gauge.
    op_.statusGauge(true, 0);
    if (kind == SearchKind::New)
        hits_.clear();
    op_.statusGauge(true, 50);
    const SearchState &s = view_.state.search;
    SearchStatement st = BuildSearchStatement(s.field, s.text, s.matchCase, kind);
    logs_.debug("btnSearchClick", "SQL=" + st.sql + paramsText(st.params));
    logs_.debug("btnSearchClick", "Performing Search");
    listdb::Statement q(db, st.sql);
    // The statement runs over ten slices of the Index range, so the gauge's second half moves.
    const std::int64_t lo = listdb::queryInt(db, "SELECT min(\"Index\") FROM mailist").value_or(0);
    const std::int64_t hi = listdb::queryInt(db, "SELECT max(\"Index\") FROM mailist").value_or(0);
    const int first = sqlite3_bind_parameter_index(q.raw(), ":first");
    const int last = sqlite3_bind_parameter_index(q.raw(), ":last");
    constexpr int kSlices = 10;
    for (int k = 0; k < kSlices; ++k) {
        q.reset();
        listdb::bindParams(q, st.params);
        const std::int64_t span = hi - lo + 1;
        q.bind(first, k == 0 ? std::numeric_limits<std::int64_t>::min() : lo + span * k / kSlices);
        q.bind(last, k == kSlices - 1 ? std::numeric_limits<std::int64_t>::max()
                                      : lo + span * (k + 1) / kSlices - 1);
        q.run();
        op_.statusGauge(true, 50 + 50 * (k + 1) / kSlices);
    }
    // The counts of the trace cost a pass each on a large list: only when the trace is written.
    if (logs_.debugLogging()) {
        logs_.debug("btnSearchClick", "Unfiltered Count: " + std::to_string(db_.countEntries()));
        const std::int64_t found = listdb::countEntries(db, hits_.filter());
        logs_.debug("btnSearchClick", "Filtered Count: " + std::to_string(found));
        logs_.debug("btnSearchClick", "Called dmml.tblml.enablecontrols");
        logs_.debug("btnSearchClick", "Refreshed dxDBGrid1, count is: " + std::to_string(found));
    }
    view_.state.tab = TabSearch;
    view_.UpdateDisplay(true);
    searchResultsAvailable = true;
}

} // namespace orv::views
