// Sending a logged message again: the mail-log record restored as the send dialog shows it (the
// list view's mode it names, counted as the list holds it now), a missing attachment asked about,
// and a new sending with a record of its own.
#pragma once

#include "outgoing/message_body.h"
#include "outgoing/recipients.h"
#include "outgoing/send_run.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

class TdmMailSend;

// What the send dialog is filled with from a record.
struct RestoredMessage {
    MessageDraft draft;
    ListSelection selection;       // the list view's mode the record names
    bool manualRecipients = false; // the record's recipients were typed by hand, so they are not kept
};

// The record in the send dialog's terms; nullopt after the question when the operator answers No to
// a missing attachment (a missing file answered Yes is left out).
std::optional<RestoredMessage> restoreLogMessage(listdb::Services &services, const MailLogRecord &record);

struct ResendOutcome {
    enum Status {
        Sent,             // the new sending ran (also when cancelled part-way)
        NothingToSend,    // no such record, or one with neither subject nor body (a beep)
        Ended,            // No to a missing attachment, or the review declined
        ManualRecipients, // the record names no list view mode and no review supplied recipients
        Failed,           // a check stopped the sending, or it failed (reported)
    } status = NothingToSend;
    int sentCount = 0;
    bool cancelled = false;
    std::int64_t mailLogIndex = 0; // the new sending's record
};

// The send dialog between the restore and the sending: it may change the draft and the recipients
// (a record of typed recipients needs them typed again); false ends the resend without sending.
using ResendReview = std::function<bool(MessageDraft &, Recipients &)>;

// The resend of record `index`: restored, the send list opened for the sending, the recipients of
// the record's mode counted (an estimate, as the dialog first shows it), the review when given, then
// "Send Message!" as for any sending, and the send list closed. An error on the way shows "An error
// was displaying your message: " with its text.
ResendOutcome ResendLogMessage(listdb::Services &services, TdmMailSend &mail, std::int64_t index,
                               const ResendReview &review = {});

} // namespace orv::outgoing
