// Finishing a sending that was interrupted: its kept send list and mail-log message, sent only to the
// recipients not yet marked.
#pragma once

#include "outgoing/interrupted_sending.h"

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

class TdmMailSend;

// The recipients of the interrupted sending and how many were already sent (nullopt when none).
struct PendingResume {
    InterruptedSending record;
    std::int64_t total = 0, sent = 0;
};
std::optional<PendingResume> pendingResume(listdb::Services &services);

// Asks resumeQuestion; Yes resumes (true when the sending ran), No leaves it for later (false).
// With ask false it resumes without asking.
bool offerResume(listdb::Services &services, TdmMailSend &mail, bool ask);

// Resumes it: missing attachments asked about, the unmarked recipients sent, the summary shown.
bool ResumeSending(listdb::Services &services, TdmMailSend &mail, const InterruptedSending &record);

// Gives it up: the kept send list and the record are removed.
void abandonInterruptedSending(listdb::Services &services, const InterruptedSending &record);

} // namespace orv::outgoing
