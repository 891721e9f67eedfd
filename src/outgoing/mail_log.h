// The mail-log table, the one place that writes, reads and deletes its records: the send run adds and
// notes them; resuming and resending, the command line and the logs viewer's Send Log page read them;
// the Send Log page deletes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::listdb {
class Database;
}

namespace orv::outgoing {

// The mail-log record of a sending.
struct MailLogRecord {
    std::int64_t index = 0;
    std::string date; // "YYYY-MM-DD"
    std::string recipients, recipientString;
    std::int64_t recipientCount = 0;
    std::string subject, body, comments;
    bool isHtml = false, customHtml = false;
    std::vector<std::string> attachments; // one file a line in the table; empty lines dropped
};

// The mail-log record of that index (nullopt when there is none).
std::optional<MailLogRecord> readMailLog(listdb::Database &db, std::int64_t index);

// Every record: newest last (ByIndex), or by date as the Send Log page lists them (ByDate).
enum class MailLogOrder { ByIndex, ByDate };
std::vector<MailLogRecord> listMailLog(listdb::Database &db, MailLogOrder order = MailLogOrder::ByIndex);

// Adds the record (its index ignored); returns the new record's index. Throws on a failure of the list's
// engine.
std::int64_t addMailLog(listdb::Database &db, const MailLogRecord &record);

// Replaces the comments of the record of that index. Throws on a failure of the list's engine.
void setMailLogComments(listdb::Database &db, std::int64_t index, const std::string &comments);

// Deletes the record of that index; false when there was none. Throws on a failure of the list's engine.
bool deleteMailLog(listdb::Database &db, std::int64_t index);

// Deletes every record. Throws on a failure of the list's engine.
void clearMailLog(listdb::Database &db);

} // namespace orv::outgoing
