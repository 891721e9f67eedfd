// What the list-view commands share: the list view, its search and this home's search hits wired
// over the opened application, and the entries printed as `orvantis list` prints them.
#pragma once

#include "cli/command.h"
#include "views/list_commands.h"
#include "views/list_view.h"
#include "views/record_source.h"
#include "views/search.h"
#include "views/search_hits.h"
#include "views/selection_commands.h"

#include <memory>
#include <optional>

namespace orv::cli {

// Built once the command's needs are open; the row commands only when the entry operations are.
class ViewSession {
public:
    explicit ViewSession(CommandContext &ctx);
    ~ViewSession();

    views::SearchHits hits;
    views::ListView view;
    views::Search search;
    std::unique_ptr<views::SelectionCommands> selection;
    std::unique_ptr<views::ListCommands> commands;
};

// The fields of --fields (every field in table order when not given); UsageError for an unknown one.
std::vector<std::string> chosenFields(const std::optional<std::string> &option);
// The entries under the filter in the order, one a line, the fields separated by tabs; false when
// the output could not be written.
bool printEntries(sqlite3 *db, const listdb::SqlFragment &filter, const views::RecordOrder &order,
                  const std::vector<std::string> &fields);

} // namespace orv::cli
