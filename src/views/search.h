// The text search of the list view: the search statement with its values bound, a new search or a
// search within the present hits, the exclusive-use refusal, the gauge in two halves and the debug
// trace; the hits are this program instance's (SearchHits).
#pragma once

#include "listdb/filter_expression.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Logs;
class Operator;
} // namespace orv::core
namespace orv::listdb {
class Database;
}

namespace orv::views {

class ListView;
class SearchHits;

struct SearchField {
    const char *caption; // "E-mail", ...
    const char *field;   // Item, ...
};
// The search field list in the drop-down's order.
const std::vector<SearchField> &searchFields();
// The field a caption names; a field name is accepted too (letter case ignored).
std::optional<std::string> searchFieldFor(const std::string &captionOrField);

enum class SearchKind { New, Within };

class Search {
public:
    Search(listdb::Database &db, core::Logs &logs, core::Operator &op, SearchHits &hits, ListView &view);

    // Both buttons and Enter: runs the search of the view's search state, shows the Search tab's
    // result. False when nothing ran (no field, exclusive database) or after the error message.
    bool btnSearchClick(SearchKind kind);
    // Set once a search has run (the "Search within Results" button may show).
    bool searchResultsAvailable = false;

private:
    void runSearch(SearchKind kind);

    listdb::Database &db_;
    core::Logs &logs_;
    core::Operator &op_;
    SearchHits &hits_;
    ListView &view_;
};

} // namespace orv::views
