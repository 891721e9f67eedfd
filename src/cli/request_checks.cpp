// Checks of command-line values shared by the entry and database commands.
#include "cli/request_checks.h"

#include "cli/args.h"
#include "core/text.h"
#include "listdb/maintenance.h"

namespace orv::cli {

void refuseControlChars(const std::string &name) {
    if (core::hasControlChars(name))
        throw UsageError(listdb::kControlCharsInNameText);
}

std::string noRequestReason(const std::string &address, const std::string &verb) {
    if (core::trim(address).empty() || address.find('@') == std::string::npos)
        return "nothing was " + verb + ": \"" + address + "\" is not an e-mail address";
    return "nothing was " + verb + ": the group list names no group";
}

} // namespace orv::cli
