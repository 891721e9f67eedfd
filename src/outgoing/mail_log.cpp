// The mail-log table: adding, noting, reading and deleting its records, through the list's store.
#include "outgoing/mail_log.h"

#include "listdb/database.h"
#include "outgoing/attachment_list_text.h"

namespace orv::outgoing {

namespace {
// Copies a store row field by field into a record; the attachments column, one file a line, is
// turned back into a list by attachmentListOf.
MailLogRecord recordOf(const listdb::MailLogRow &row) {
    return {row.index,
            row.date,
            row.recipients,
            row.recipientString,
            row.recipientCount,
            row.subject,
            row.body,
            row.comments,
            row.isHtml,
            row.customHtml,
            attachmentListOf(row.attachments)};
}
} // namespace

std::optional<MailLogRecord> readMailLog(listdb::Database &db, std::int64_t index) {
    // The store gives an empty optional for an index it does not hold, and that passes on as
    // nullopt.
    auto row = db.store().mailLogRow(index);
    if (!row)
        return std::nullopt;
    return recordOf(*row);
}

std::vector<MailLogRecord> listMailLog(listdb::Database &db, MailLogOrder order) {
    std::vector<MailLogRecord> out;
    // The store's flag asks for date order; ByIndex passes false and gets index order.
    for (const auto &row : db.store().mailLogRows(order == MailLogOrder::ByDate))
        out.push_back(recordOf(row));
    return out;
}

std::int64_t addMailLog(listdb::Database &db, const MailLogRecord &r) {
    // The record's index and comments are not copied: the store assigns the index and returns it,
    // and comments are set later through setMailLogComments.
    listdb::MailLogRow row;
    row.date = r.date;
    row.recipients = r.recipients;
    row.recipientString = r.recipientString;
    row.recipientCount = r.recipientCount;
    row.subject = r.subject;
    row.body = r.body;
    row.isHtml = r.isHtml;
    row.customHtml = r.customHtml;
    // The attachment list is joined into the single text column by attachmentListText.
    row.attachments = attachmentListText(r.attachments);
    return db.store().addMailLogRow(row);
}

void setMailLogComments(listdb::Database &db, std::int64_t index, const std::string &comments) {
    db.store().setMailLogComments(index, comments);
}

bool deleteMailLog(listdb::Database &db, std::int64_t index) {
    return db.store().deleteMailLogRow(index);
}

void clearMailLog(listdb::Database &db) {
    db.store().clearMailLog();
}

} // namespace orv::outgoing
