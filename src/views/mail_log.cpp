// The Send Log page's actions over the mail log (outgoing/mail_log): preview, resend, delete, clear.
#include "views/mail_log.h"

#include "core/operator.h"
#include "listdb/services.h"

namespace orv::views {

// Nothing is shown when the record has neither subject nor body: a beep and nullopt. Otherwise the
// preview copies the record's fields one by one and keeps its default caption.
std::optional<MessagePreview> viewMessage(const outgoing::MailLogRecord &record, core::Operator &op) {
    if (record.subject.empty() && record.body.empty()) {
        op.beep();
        return std::nullopt;
    }
    MessagePreview p;
    p.subject = record.subject;
    p.date = record.date;
    p.recipients = record.recipients;
    p.recipientCount = record.recipientCount;
    p.attachments = record.attachments;
    p.body = record.body;
    // customHtml is tested first, so a record with both flags set previews as CustomHTML; with
    // neither flag set it is Plain.
    p.kind = record.customHtml ? MessagePreview::BodyKind::CustomHTML
             : record.isHtml   ? MessagePreview::BodyKind::RichText
                               : MessagePreview::BodyKind::Plain;
    return p;
}

outgoing::ResendOutcome resendMessage(listdb::Services &services, outgoing::TdmMailSend &mail,
                                      std::int64_t index, const outgoing::ResendReview &review) {
    // No ResendLogMessage call for index 0 or below: after the beep, the caller gets a
    // default-constructed ResendOutcome.
    if (index <= 0) { // an empty log: no current record
        services.op.beep();
        return {};
    }
    return outgoing::ResendLogMessage(services, mail, index, review);
}

bool deleteMailLogEntry(listdb::Database &db, core::Operator &op, std::int64_t index) {
    // A declined question leaves the database untouched. Otherwise the result of deleteMailLog is
    // passed on, so a missing record also gives false.
    if (!op.confirm("Are you sure you want to delete the selected message entries?"))
        return false;
    return outgoing::deleteMailLog(db, index);
}

bool clearMailLog(listdb::Database &db, core::Operator &op) {
    // Only an explicit No declines; any other answer goes on to clear the table.
    if (op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                      "Are you sure you want to clear all entries in the current log?") == core::Answer::No)
        return false;
    // Any std::exception from clearing becomes the warning and false, so the page never sees the
    // exception.
    try {
        outgoing::clearMailLog(db);
    } catch (const std::exception &) {
        op.warn("Error clearing your log file");
        return false;
    }
    return true;
}

} // namespace orv::views
