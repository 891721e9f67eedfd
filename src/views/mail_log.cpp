// The mail log table as the Send Log page reads and changes it.
#include "views/mail_log.h"

#include "core/operator.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/services.h"
#include "listdb/sql.h"

namespace orv::views {

namespace {
const char *kColumns =
    "\"Index\", Date, Subject, Recipients, RecipientCount, Comments, Body, Attachments, IsHTML, "
    "CustomHTML";

MailLogRecord readRecord(listdb::Statement &q) {
    MailLogRecord r;
    r.index = q.getInt64(0);
    r.date = q.getText(1);
    r.subject = q.getText(2);
    r.recipients = q.getText(3);
    r.recipientCount = q.getInt64(4);
    r.comments = q.getText(5);
    r.body = q.getText(6);
    r.attachments = q.getText(7);
    r.isHTML = q.getBool(8);
    r.customHTML = q.getBool(9);
    return r;
}
} // namespace

std::vector<MailLogRecord> mailLogRecords(listdb::Database &db) {
    std::vector<MailLogRecord> out;
    listdb::Statement q(db.handle(),
                        std::string("SELECT ") + kColumns + " FROM maillog ORDER BY Date, \"Index\"");
    while (q.step())
        out.push_back(readRecord(q));
    return out;
}

std::optional<MailLogRecord> mailLogRecord(listdb::Database &db, std::int64_t index) {
    listdb::Statement q(db.handle(),
                        std::string("SELECT ") + kColumns + " FROM maillog WHERE \"Index\" = ?1");
    q.bind(1, index);
    if (!q.step())
        return std::nullopt;
    return readRecord(q);
}

std::optional<MessagePreview> viewMessage(const MailLogRecord &record, core::Operator &op) {
    if (record.subject.empty() && record.body.empty()) {
        op.beep();
        return std::nullopt;
    }
    MessagePreview p;
    p.subject = record.subject;
    p.date = record.date;
    p.recipients = record.recipients;
    p.recipientCount = record.recipientCount;
    for (const auto &l :
         core::SplitToList(core::ReplaceText(record.attachments, "\r\n", "\n"), "\n", false, false))
        p.attachments.push_back(l);
    p.body = record.body;
    p.kind = record.customHTML ? MessagePreview::BodyKind::CustomHTML
             : record.isHTML   ? MessagePreview::BodyKind::RichText
                               : MessagePreview::BodyKind::Plain;
    return p;
}

outgoing::ResendOutcome resendMessage(listdb::Services &services, outgoing::TdmMailSend &mail,
                                      std::int64_t index, const outgoing::ResendReview &review) {
    if (index <= 0) { // an empty log: no current record
        services.op.beep();
        return {};
    }
    return outgoing::ResendLogMessage(services, mail, index, review);
}

bool deleteMailLogEntry(listdb::Database &db, core::Operator &op, std::int64_t index) {
    if (!op.confirm("Are you sure you want to delete the selected message entries?"))
        return false;
    listdb::Statement d(db.handle(), "DELETE FROM maillog WHERE \"Index\" = ?1");
    d.bind(1, index);
    d.run();
    return sqlite3_changes(db.handle()) > 0;
}

bool clearMailLog(listdb::Database &db, core::Operator &op) {
    if (op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                      "Are you sure you want to clear all entries in the current log?") == core::Answer::No)
        return false;
    try {
        listdb::exec(db.handle(), "DELETE FROM maillog");
    } catch (const std::exception &) {
        op.warn("Error clearing your log file");
        return false;
    }
    return true;
}

} // namespace orv::views
