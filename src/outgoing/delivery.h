// What became of each recipient of a send list: sent, refused by the server for good, deferred (a
// temporary failure, tried again after a back-off) or not tried yet. Kept in the send list's own file
// (the Sent mark, and a table "delivery" with the server's reply, the tries and the next try), so a
// resume, a scheduled batch and the recipients viewer read the same.
#pragma once

#include "core/operator.h"
#include "listdb/sql.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Clock;
class Logs;
} // namespace orv::core

namespace orv::outgoing {

// Values of the send list's Sent mark: 0 not sent (deferred when its delivery row says so), 1 sent,
// 2 refused by the server for good (never tried again).
inline constexpr int kSentRefused = 2;
// Temporary failures before a recipient is given up (and counted as refused).
inline constexpr int kMaxTries = 8;
// The wait before the next try after the n-th temporary failure: 5 minutes, doubled each time, at
// most 4 hours.
std::time_t retryDelay(int tries);

// The counts of a send list.
struct DeliveryCounts {
    std::int64_t total = 0, sent = 0, refused = 0, deferred = 0;
    // Not sent and not refused: deferred ones and those not tried yet (a cancel, a batch's limit).
    std::int64_t unsent() const { return total - sent - refused; }
};

// A recipient the server refused or deferred, with its reply.
struct DeliveryNote {
    std::string address, reply;
    int tries = 0;
    std::string nextTry; // "YYYY-MM-DD HH:MM:SS" for a deferred recipient
};

// The send list on db is the sending's ("sendlist" attached) or a file opened on its own (schema
// "main"). Reading works on lists without the delivery table (made before it existed, or never
// failed).
DeliveryCounts deliveryCounts(sqlite3 *db, const std::string &schema = "sendlist");
// The refused recipients (permanent) or the deferred ones, in address order.
std::vector<DeliveryNote> deliveryNotes(sqlite3 *db, bool refused, const std::string &schema = "sendlist");
// The earliest next try of a deferred recipient (nullopt when none is deferred).
std::optional<std::time_t> earliestRetry(sqlite3 *db, const std::string &schema = "sendlist");
// The state of each recipient for the viewer, in sending order.
std::vector<core::RecipientRow> deliveryRows(sqlite3 *db, const std::string &schema = "sendlist");

// Writes what became of each recipient while a sending runs. One e-mail's marks are one transaction,
// committed when the e-mail is done (so a killed run sends again at most the e-mail in flight). The
// commits reach the disk in groups: a sync at most every second or every 256 e-mails, so a power
// loss can send again the e-mails of the last second. Statements are prepared once per run.
class DeliveryMarks {
public:
    // logs (may be null) notes a final sync that failed.
    DeliveryMarks(sqlite3 *db, const core::Clock &clock, core::Logs *logs = nullptr);
    ~DeliveryMarks(); // commits and syncs what is pending
    DeliveryMarks(const DeliveryMarks &) = delete;
    DeliveryMarks &operator=(const DeliveryMarks &) = delete;

    void sent(std::int64_t rowid);
    void refused(std::int64_t rowid, const std::string &item, const std::string &reply, int tries);
    // A temporary failure: tried again after retryDelay, given up (refused) after kMaxTries tries.
    void deferred(std::int64_t rowid, const std::string &item, const std::string &reply, int triesBefore);
    // The e-mail is done: its marks are committed (synced with the group).
    void endEmail();
    // Commits and syncs now.
    void sync();

private:
    void begin();
    void note(const std::string &item, const std::string &reply, int tries, const std::string &nextTry);

    sqlite3 *db_;
    const core::Clock &clock_;
    core::Logs *logs_;
    listdb::Statement begin_, commit_, mark_, note_, syncNext_, noSync_;
    bool open_ = false, syncing_ = false;
    int unsynced_ = 0;
    std::time_t lastSync_;
};

} // namespace orv::outgoing
