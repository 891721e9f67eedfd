// Checks of command-line values shared by the entry and database commands.
#include "cli/request_checks.h"

#include "cli/args.h"
#include "cli/command.h"
#include "core/text.h"
#include "listdb/maintenance.h"

#include <algorithm>
#include <iostream>

namespace orv::cli {

void refuseControlChars(const std::string &name) {
    if (core::hasControlChars(name))
        throw UsageError(listdb::kControlCharsInNameText);
}

std::string noRequestReason(const std::string &address, const std::string &verb) {
    // An address that is blank after trimming, or that has no "@", is named as the cause; any
    // other address is taken to be valid, so the group list gets the blame. With verb "added",
    // "bob" gives: nothing was added: "bob" is not an e-mail address.
    if (core::trim(address).empty() || address.find('@') == std::string::npos)
        return "nothing was " + verb + ": \"" + address + "\" is not an e-mail address";
    return "nothing was " + verb + ": the group list names no group";
}

int printRequestOutcomes(const std::vector<listdb::RequestOutcome> &outcomes, const std::string &address,
                         const std::string &verb) {
    // The outcomes go to stdout before any reason goes to stderr; an empty list prints nothing
    // here.
    printOutcomes(outcomes);
    if (outcomes.empty()) {
        std::cerr << "ERROR: " << noRequestReason(address, verb) << "\n";
        return ExitFailed;
    }
    // One failed outcome makes the exit 1, even when the others succeeded.
    const bool failed =
        std::any_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.failed(); });
    return failed ? ExitFailed : ExitOk;
}

} // namespace orv::cli
