// The logs viewer's Send Log page over the mail log table (read through outgoing::listMailLog in
// date order): one record viewed as the message preview shows it, resending one, deleting one record and
// clearing the table.
#pragma once

#include "outgoing/mail_log.h"
#include "outgoing/resend_log_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Operator;
}
namespace orv::listdb {
class Database;
struct Services;
} // namespace orv::listdb

namespace orv::views {

// What "View Message" fills the preview with.
struct MessagePreview {
    std::string caption = "View Message";
    std::string subject, date, recipients;
    std::int64_t recipientCount = 0;
    std::vector<std::string> attachments; // one a line
    std::string body;
    enum class BodyKind { Plain, RichText, CustomHTML } kind = BodyKind::Plain;
};
// nullopt (after a beep) when both the subject and the body are empty.
std::optional<MessagePreview> viewMessage(const outgoing::MailLogRecord &record, core::Operator &op);

// "Resend Message", and OK in the "View Message" preview: the record sent again as a new sending by
// the send core's ResendLogMessage (a missing attachment asked about; review is the send dialog).
// No current record (index 0) or one without subject and body: a beep.
outgoing::ResendOutcome resendMessage(listdb::Services &services, outgoing::TdmMailSend &mail,
                                      std::int64_t index, const outgoing::ResendReview &review = {});

// "Clear Entry" on the Send Log page: the question, then the record deleted. False when declined or
// when no such record.
bool deleteMailLogEntry(listdb::Database &db, core::Operator &op, std::int64_t index);
// "Clear All Entries" on the Send Log page: the question, then every record deleted; a failure
// gives "Error clearing your log file".
bool clearMailLog(listdb::Database &db, core::Operator &op);

} // namespace orv::views
