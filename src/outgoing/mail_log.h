// The mail-log table's records as everything that reads them sees them: the send run, resuming and
// resending, the command line and the logs viewer's Send Log page.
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

} // namespace orv::outgoing
