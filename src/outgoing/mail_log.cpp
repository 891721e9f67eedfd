// The mail-log table: adding, noting, reading and deleting its records.
#include "outgoing/mail_log.h"

#include "listdb/database.h"
#include "listdb/sql.h"
#include "outgoing/attachment_list_text.h"

namespace orv::outgoing {

namespace {
const char *kLogColumns = "SELECT \"Index\", \"Date\", Recipients, RecipientString, RecipientCount, Subject, "
                          "Body, IsHTML, CustomHTML, Attachments, Comments FROM maillog";

MailLogRecord readRecord(listdb::Statement &st) {
    MailLogRecord r;
    r.index = st.getInt64(0);
    r.date = st.getText(1);
    r.recipients = st.getText(2);
    r.recipientString = st.getText(3);
    r.recipientCount = st.getInt64(4);
    r.subject = st.getText(5);
    r.body = st.getText(6);
    r.isHtml = st.getInt64(7) != 0;
    r.customHtml = st.getInt64(8) != 0;
    r.attachments = attachmentListOf(st.getText(9));
    r.comments = st.getText(10);
    return r;
}
} // namespace

std::optional<MailLogRecord> readMailLog(listdb::Database &db, std::int64_t index) {
    listdb::Statement st(db.handle(), std::string(kLogColumns) + " WHERE \"Index\" = ?");
    st.bindAll(index);
    if (!st.step())
        return std::nullopt;
    return readRecord(st);
}

std::vector<MailLogRecord> listMailLog(listdb::Database &db, MailLogOrder order) {
    std::vector<MailLogRecord> out;
    listdb::Statement st(db.handle(), std::string(kLogColumns) + (order == MailLogOrder::ByDate
                                                                      ? " ORDER BY \"Date\", \"Index\""
                                                                      : " ORDER BY \"Index\""));
    while (st.step())
        out.push_back(readRecord(st));
    return out;
}

std::int64_t addMailLog(listdb::Database &db, const MailLogRecord &r) {
    listdb::Statement st(
        db.handle(), "INSERT INTO maillog (\"Date\", Recipients, RecipientString, RecipientCount, Subject, "
                     "Body, IsHTML, CustomHTML, Attachments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bindAll(r.date, r.recipients, r.recipientString, r.recipientCount, r.subject, r.body, r.isHtml,
               r.customHtml, attachmentListText(r.attachments));
    st.run();
    return sqlite3_last_insert_rowid(db.handle());
}

void setMailLogComments(listdb::Database &db, std::int64_t index, const std::string &comments) {
    listdb::Statement st(db.handle(), "UPDATE maillog SET Comments = ? WHERE \"Index\" = ?");
    st.bindAll(comments, index).run();
}

bool deleteMailLog(listdb::Database &db, std::int64_t index) {
    listdb::Statement d(db.handle(), "DELETE FROM maillog WHERE \"Index\" = ?");
    d.bindAll(index).run();
    return sqlite3_changes(db.handle()) > 0;
}

void clearMailLog(listdb::Database &db) {
    listdb::exec(db.handle(), "DELETE FROM maillog");
}

} // namespace orv::outgoing
