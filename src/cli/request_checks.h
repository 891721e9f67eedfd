// Checks of command-line values shared by the entry and database commands.
#pragma once

#include "listdb/entry_operations.h"

#include <string>
#include <vector>

namespace orv::cli {

// Throws UsageError for a group or database name holding a line break, tab or other control
// character (it would forge lines in the list files and logs).
void refuseControlChars(const std::string &name);
// Why a request made no outcome: an address without "@", or a group list naming no group.
std::string noRequestReason(const std::string &address, const std::string &verb);
// Prints a manual request's outcomes (or why it made none) and gives the command's exit code: 1 when
// it made none or one failed in the database.
int printRequestOutcomes(const std::vector<listdb::RequestOutcome> &outcomes, const std::string &address,
                         const std::string &verb);

} // namespace orv::cli
