// The record of a sending in progress ("Sending.txt" in the database folder): what a later start
// needs to finish a sending that was cancelled or cut off (crash, power loss) with its send list.
#pragma once

#include "outgoing/mail/send_method.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Logs;
}

namespace orv::outgoing {

struct InterruptedSending {
    std::string sendListFile; // full path of the kept send list
    std::int64_t mailLogIndex = 0;
    int method = MethodSMTP;
    int recipientsPerEmail = 250;
    bool usesMergeFields = false;
    std::vector<std::string> to, cc;
};

// Written before the first e-mail leaves (replacing any earlier one); throws std::runtime_error.
void saveInterruptedSending(const std::string &dbFolder, const InterruptedSending &record);
// The record, when one is left and its send list still exists (a record that cannot be read is
// noted in the debug log, when one is given).
std::optional<InterruptedSending> findInterruptedSending(const std::string &dbFolder,
                                                         core::Logs *logs = nullptr);
// Removes the record (the sending finished or was abandoned).
void clearInterruptedSending(const std::string &dbFolder);

// "A sending to N recipients was interrupted after M.  Resume it now?"
std::string resumeQuestion(std::int64_t total, std::int64_t sent);

} // namespace orv::outgoing
