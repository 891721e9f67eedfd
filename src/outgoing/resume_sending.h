// Finishing a sending that was interrupted: its kept send list and mail-log message, sent only to the
// recipients not yet marked.
#pragma once

#include "outgoing/delivery.h"
#include "outgoing/interrupted_sending.h"

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

class TdmMailSend;

// The recipients of the interrupted sending and how many were already sent (nullopt when none).
struct PendingResume {
    InterruptedSending record;
    std::int64_t total = 0, sent = 0; // sent: done with, delivered or refused for good
    std::int64_t deferred = 0;        // waiting for another try
};

// What a resume left: the send list's counts and whether everyone has the message now.
struct ResumeResult {
    DeliveryCounts counts;
    bool allDelivered = false;
};
std::optional<PendingResume> pendingResume(listdb::Services &services);

// Asks resumeQuestion; Yes resumes (true when the sending ran), No leaves it for later (false).
// With ask false it resumes without asking.
bool offerResume(listdb::Services &services, TdmMailSend &mail, bool ask, ResumeResult *result = nullptr);

// Resumes it: missing attachments asked about, the recipients not yet sent to (deferred ones once
// their next try has come, or at once with retryNow) sent, the summary shown. The send list and the
// record are kept while a recipient is left to try.
bool ResumeSending(listdb::Services &services, TdmMailSend &mail, const InterruptedSending &record,
                   ResumeResult *result = nullptr, bool retryNow = false);

// Gives it up: the kept send list and the record are removed.
void abandonInterruptedSending(listdb::Services &services, const InterruptedSending &record);

} // namespace orv::outgoing
