// The rows of the mail log and the schedule table as the list store reads and writes them, and the
// small handles of its sending and scanning operations (a run lock, a count on another thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orv::listdb {

// One record of the mail log. Attachments: one file a line, as the table keeps them.
struct MailLogRow {
    std::int64_t index = 0;
    std::string date; // "YYYY-MM-DD"
    std::string recipients, recipientString;
    std::int64_t recipientCount = 0;
    std::string subject, body;
    bool isHtml = false, customHtml = false;
    std::string attachments, comments;
    bool operator==(const MailLogRow &) const = default;
};

// One schedule item. Times are "YYYY-MM-DD HH:MM:SS"; the send table file lies in the home's
// database folder.
struct ScheduleRow {
    std::int64_t index = 0; // 0: a new item
    std::string batchName, startDate, nextSend;
    int frequency = 0, sendCount = 0;
    std::int64_t recipientTotal = 0, recipientSent = 0;
    std::string subject, body;
    bool html = false, customized = false;
    std::string attachments;
    int sendType = 0, status = 0;
    std::string sendTableFile;
    bool operator==(const ScheduleRow &) const = default;
};

// A lock held while it lives (released by its destructor).
class StoreLock {
public:
    virtual ~StoreLock() = default;
};

// A count of entries made on the store's thread and run once on another one; stop() from the
// store's thread makes a run in progress end early (its result is then not to be used).
class BackgroundCount {
public:
    virtual ~BackgroundCount() = default;
    virtual std::int64_t run() = 0; // throws on failure
    virtual void stop() = 0;
};

// Progress of a long copy: rows done of total; false stops the copy.
using CopyProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

} // namespace orv::listdb
