// What the list-view commands share: the application's list session (view, search, search hits,
// row commands) set up for a command without a grid, and the entries printed as `orvantis list`
// prints them.
#pragma once

#include "app/list_session.h"
#include "cli/command.h"
#include "views/record_source.h"

#include <optional>

namespace orv::cli {

// Built once the command's needs are open; the row commands only when the entry operations are.
class ViewSession : public app::ListSession {
public:
    explicit ViewSession(CommandContext &ctx);
};

// The fields of --fields (every field in table order when not given); UsageError for an unknown one.
std::vector<std::string> chosenFields(const std::optional<std::string> &option);
// The entries under the filter in the order, one a line, the fields separated by tabs; false when
// the output could not be written.
bool printEntries(listdb::ListStore &store, const listdb::SqlFragment &filter,
                  const views::RecordOrder &order, const std::vector<std::string> &fields);

} // namespace orv::cli
