// Schedule items: storing them, when the next batch is due, running a batch, the list's operations.
#include "outgoing/schedule.h"

#include "core/dates.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "listdb/database.h"
#include "listdb/send_list.h"
#include "listdb/services.h"
#include "outgoing/attachment_list_text.h"
#include "outgoing/delivery.h"
#include "outgoing/recipients.h"
#include "outgoing/recipients_viewer.h"
#include "outgoing/send_run.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace orv::outgoing {

namespace {
// Maps a stored row to an item, turning the attachment list's text back into a vector of paths.
ScheduleItem itemOf(const listdb::ScheduleRow &r) {
    ScheduleItem i;
    i.index = r.index;
    i.batchName = r.batchName;
    i.startDate = r.startDate;
    i.nextSend = r.nextSend;
    i.frequency = r.frequency;
    i.sendCount = r.sendCount;
    i.recipientTotal = r.recipientTotal;
    i.recipientSent = r.recipientSent;
    i.subject = r.subject;
    i.body = r.body;
    i.html = r.html;
    i.customized = r.customized;
    i.attachments = attachmentListOf(r.attachments);
    i.sendType = r.sendType;
    i.status = r.status;
    i.sendTableFile = r.sendTableFile;
    return i;
}

listdb::ScheduleRow rowOf(const ScheduleItem &i) {
    // The braced order must follow the field order of listdb::ScheduleRow. The attachments are
    // written back as text.
    return {i.index,
            i.batchName,
            i.startDate,
            i.nextSend,
            i.frequency,
            i.sendCount,
            i.recipientTotal,
            i.recipientSent,
            i.subject,
            i.body,
            i.html,
            i.customized,
            attachmentListText(i.attachments),
            i.sendType,
            i.status,
            i.sendTableFile};
}

// sendTableFile holds only a file name, joined here to the database folder.
std::string sendListPath(const listdb::Services &s, const ScheduleItem &i) {
    return (fs::path(s.db->folder()) / i.sendTableFile).string();
}
} // namespace

// Status 9 is stored while a batch runs. An item whose batch threw or stopped early stays at 9,
// which is why it reads "Error Encountered" here.
std::string statusName(int status) {
    switch (status) {
    case NotStarted:
        return "Not Started";
    case Processing:
        return "Processing";
    case Completed:
        return "Completed";
    case Cancelled:
        return "Cancelled";
    case Running:
        return "Error Encountered";
    case OnHold:
        return "On Hold";
    }
    return "Unknown";
}

std::string markerText(int marker) {
    // A marker is a day number, written as that day at midnight.
    return core::dateText(core::dateFromDayNumber(marker)) + " 00:00:00";
}

int markerOf(const std::string &nextSend) {
    auto d = core::parseDateText(nextSend);
    if (!d)
        return 0;
    long day = core::dayNumber(*d);
    // Only the three marker days count; any other date, or unreadable text, gives 0.
    return day == MarkerCompleted || day == MarkerNextByHand || day == MarkerStartByHand
               ? static_cast<int>(day)
               : 0;
}

std::string timeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::optional<std::time_t> parseTime(const std::string &text) {
    auto dt = core::parseDateTimeText(text);
    if (!dt)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = dt->date.year - 1900;
    tm.tm_mon = dt->date.month - 1;
    tm.tm_mday = dt->date.day;
    tm.tm_hour = dt->hour;
    tm.tm_min = dt->minute;
    tm.tm_sec = dt->second;
    // -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string frequencyText(int minutes) {
    if (minutes == 0)
        return "";
    // Days are tested first, so 2880 reads "Every 2 days" and not 48 hours. 90 reads "Every 90
    // minutes" and 120 reads "Every 2 hours".
    if (minutes % 1440 == 0)
        return "Every " + std::to_string(minutes / 1440) + " days";
    if (minutes % 60 != 0)
        return "Every " + std::to_string(minutes) + " minutes";
    return "Every " + std::to_string(minutes / 60) + " hours";
}

std::string sendingMethodName(int method) {
    static const char *const names[] = {"Sendmail", "Drafts (plain text)", "Drafts", "SMTP", "SMTP Server"};
    return method >= 0 && method <= 4 ? names[method] : "Unknown";
}

Schedules::Schedules(listdb::Services &services, TdmMailSend &mail) : s_(services), mail_(mail) {}

std::vector<ScheduleItem> Schedules::items() const {
    std::vector<ScheduleItem> out;
    for (const auto &row : s_.db->store().scheduleRows())
        out.push_back(itemOf(row));
    return out;
}

std::optional<ScheduleItem> Schedules::item(std::int64_t index) const {
    auto row = s_.db->store().scheduleRow(index);
    if (!row)
        return std::nullopt;
    return itemOf(*row);
}

std::int64_t Schedules::store(const ScheduleItem &i) {
    return s_.db->store().storeScheduleRow(rowOf(i));
}

bool Schedules::SaveScheduleSettings(ScheduleItem &i, const ScheduleChoice &c) {
    // A completed item cannot be edited; the user is told so.
    if (i.status == Completed) {
        s_.op.inform("This schedule item has already been completed.");
        return false;
    }
    try {
        i.batchName = c.name;
        const std::time_t now = s_.clock->now();
        i.nextSend = c.start == ScheduleChoice::Start::ByHand ? markerText(MarkerStartByHand)
                     : c.start == ScheduleChoice::Start::At   ? timeText(c.at)
                                                              : timeText(now);
        i.sendCount = c.allAtOnce ? 0 : c.batchCount;
        // The frequency is kept in minutes: every 3 days gives 4320, and between-batches-by-hand
        // gives 0.
        i.frequency = c.byHandBetween                         ? 0
                      : c.unit == ScheduleChoice::Unit::Days  ? c.every * 1440
                      : c.unit == ScheduleChoice::Unit::Hours ? c.every * 60
                                                              : c.every;
        // sendType changes only when the choice carries one, so a new item keeps the method it was
        // given.
        if (c.sendType)
            i.sendType = *c.sendType;
        // An item with some recipients already sent stays in Processing after an edit.
        i.status = i.recipientSent != 0 ? Processing : NotStarted;
        // A new item (index 0) gets the index the store assigns, and callers read it back from
        // i.index.
        i.index = store(i);
        return true;
    } catch (const std::exception &e) {
        if (s_.logs)
            s_.logs->debug("SaveScheduleSettings", std::string("schedule item not stored: ") + e.what());
        return false;
    }
}

ScheduleChoice Schedules::ShowScheduleSettings(const ScheduleItem &i) const {
    ScheduleChoice c;
    c.name = i.batchName;
    auto at = parseTime(i.nextSend);
    // A past time or an unreadable one shows as "Now", since sending it would start at once
    // anyway.
    if (markerOf(i.nextSend) == MarkerStartByHand)
        c.start = ScheduleChoice::Start::ByHand;
    else if (!at || *at <= s_.clock->now())
        c.start = ScheduleChoice::Start::Now;
    else {
        c.start = ScheduleChoice::Start::At;
        c.at = *at;
    }
    c.allAtOnce = i.sendCount == 0;
    if (i.sendCount != 0)
        c.batchCount = i.sendCount;
    c.byHandBetween = i.frequency == 0;
    // The reverse of frequencyText's split: 90 shows as 90 minutes, 4320 as 3 days. Frequency 0
    // matches no branch and leaves the dialog's default unit and count.
    if (i.frequency % 1440 == 0 && i.frequency != 0) {
        c.unit = ScheduleChoice::Unit::Days;
        c.every = i.frequency / 1440;
    } else if (i.frequency % 60 != 0) {
        c.unit = ScheduleChoice::Unit::Minutes;
        c.every = i.frequency;
    } else if (i.frequency != 0) {
        c.unit = ScheduleChoice::Unit::Hours;
        c.every = i.frequency / 60;
    }
    c.sendType = i.sendType;
    return c;
}

std::int64_t Schedules::CheckSchedSend(Recipients &recipients, MessageDraft &draft,
                                       const ScheduleChoice &choice) {
    // A fixed choice is wrapped in a chooser that always returns it.
    return CheckSchedSend(recipients, draft, [&] { return std::optional<ScheduleChoice>(choice); });
}

std::int64_t Schedules::CheckSchedSend(Recipients &recipients, MessageDraft &draft,
                                       const ScheduleChooser &choose) {
    SendRun run(s_, mail_, recipients, draft);
    // The order matters: the checks run before the dialog, the name is tested before the mail-log
    // record is written, and the item is made last.
    if (!run.checks())
        return 0;
    const std::optional<ScheduleChoice> choice = choose();
    if (!choice)
        return 0;
    if (choice->name.empty()) {
        s_.op.inform("You have not specified a name for this delivery.");
        return 0;
    }
    if (run.SaveEmailToSendLog() == 0)
        return 0;
    try {
        // The send list is synced to its file, because the scheduled batches later reopen that
        // file by name.
        syncSendList(s_.db->handle()); // kept until its batches run
        ScheduleItem i;
        i.startDate = timeText(s_.clock->now());
        i.recipientTotal = recipients.sendListCount();
        i.subject = draft.subject;
        // Only the file name is kept; sendListPath rebuilds the full path from the database
        // folder.
        i.sendTableFile = fs::path(s_.db->sendListFile()).filename().string();
        i.body = run.body();
        i.html = draft.isHtml;
        i.customized = recipients.UsesMergeFields;
        i.attachments = run.attachments();
        i.sendType = s_.settings->EmailMethod;
        // A failed save becomes an exception, so it reaches the same warning as other failures.
        if (!SaveScheduleSettings(i, *choice))
            throw std::runtime_error("Error saving schedule settings");
        return i.index;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encountered sending your scheduled messages: \r\n") + e.what());
        return 0;
    }
}

std::int64_t Schedules::NextScheduleDelay(std::optional<std::int64_t> *due, std::string *hint) const {
    std::int64_t result = 0;
    const std::time_t now = s_.clock->now();
    for (const auto &i : items()) {
        // Held, cancelled, completed and running (or failed) items are never timed.
        if (i.status == Completed || i.status == Cancelled || i.status == Running || i.status == OnHold)
            continue;
        auto at = parseTime(i.nextSend);
        // Marker dates, unreadable times and dates before 1900 never make an item due.
        if (markerOf(i.nextSend) != 0 || !at || core::parseDateText(i.nextSend)->year < 1900)
            continue;
        // An item whose send list is not in this home's folder was scheduled on another desk of a
        // shared list: it runs there, not here.
        if (!i.sendTableFile.empty() && !fs::exists(sendListPath(s_, i)))
            continue;
        if (hint)
            *hint = "Next message scheduled to send at " + i.nextSend;
        // The first due item in list order is reported at once with 250. The remaining items are
        // then not looked at.
        if (*at <= now) {
            if (due)
                *due = i.index;
            return 250;
        }
        // Milliseconds; a far date stays a plain 64-bit number (a timer of the front end caps it).
        std::int64_t ms = static_cast<std::int64_t>(std::difftime(*at, now) * 1000.0);
        // The smallest delay among future items wins: items in 90 s and 10 min give 90000.
        if (result == 0 || ms < result)
            result = ms;
    }
    return result;
}

std::int64_t Schedules::runDue(std::vector<std::int64_t> *ranOut, bool *busy) {
    const auto lock = s_.db->store().tryScheduleRunLock();
    if (busy)
        *busy = !lock;
    // Without the lock, nothing is run and only the delay is reported.
    if (!lock)
        return NextScheduleDelay();
    // Each due item runs once per step, so an item that stays due (an error) cannot loop.
    std::vector<std::int64_t> ran;
    for (;;) {
        std::optional<std::int64_t> due;
        // The delay is computed again after each run, because a batch changes its item's next time
        // and status.
        std::int64_t delay = NextScheduleDelay(&due);
        // The loop stops when nothing is due or when the due item already ran in this step, for
        // example one left due after an error.
        if (delay != 250 || !due || std::find(ran.begin(), ran.end(), *due) != ran.end()) {
            if (ranOut)
                *ranOut = ran;
            return delay;
        }
        ran.push_back(*due);
        SendScheduledMessage(*due);
    }
}

bool Schedules::SendScheduledMessage(std::int64_t index) {
    auto found = item(index);
    if (!found)
        return false;
    ScheduleItem i = *found;
    // Status 9 is stored before the batch, so the timer skips the item while it runs. It stays 9
    // if the batch returns early or throws.
    i.status = Running;
    store(i);
    const std::string file = sendListPath(s_, i);
    // The item's own send list file is opened as the send table; without it the batch cannot run.
    if (!listdb::CreateSendMailTable(*s_.db, s_.op, file))
        return false;
    bool ok = false;
    try {
        Recipients recipients(s_, {});
        if (recipients.sendListCount() == 0)
            throw std::runtime_error("Send List is Empty");
        MessageDraft draft;
        draft.sendingScheduled = true;
        draft.storedBody = i.body;
        draft.isHtml = i.html;
        draft.subject = i.subject;
        draft.attachments = i.attachments;
        recipients.UsesMergeFields = i.customized;
        // With merge fields, each message goes to one recipient, because each is customized.
        recipients.RecipientsPerEmail = i.customized ? 1 : s_.settings->MessageRecipientCount;
        // The loop walks backwards and asks about each missing file. Declining frees the table and
        // abandons the batch.
        for (auto it = draft.attachments.rbegin(); it != draft.attachments.rend();) {
            if (fs::exists(*it)) {
                ++it;
                continue;
            }
            if (s_.op.messageBox(core::BoxKind::Warning, core::Buttons::YesNo,
                                 "The attached file, " + *it +
                                     ", cannot be located.  Do you still want to send this message?") !=
                core::Answer::Yes) {
                listdb::FreeSendMailTable(*s_.db, false);
                return false;
            }
            // std::next(it).base() is the forward iterator to *it. The iterator erase returns,
            // wrapped back as a reverse iterator, points to the next element in reverse order.
            it = decltype(it)(draft.attachments.erase(std::next(it).base()));
        }
        SendRun run(s_, mail_, recipients, draft);
        run.recordForResume = false;
        // Every batch sends only to recipients not yet sent, "all" included (the remaining ones).
        run.resuming = true;
        // A positive sendCount limits the batch; -1 sends to all remaining recipients.
        bool ran = run.CommenceSending(i.sendCount > 0 ? i.sendCount : -1, i.sendType);
        const DeliveryCounts c = deliveryCounts(s_.db->handle());
        const std::int64_t unsent = c.unsent(), sent = c.sent;
        if (run.cancelled()) {
            i.status = Cancelled;
            i.recipientSent = sent;
        } else if (ran && unsent == 0) {
            // Done: refused recipients are not counted as sent to.
            i.recipientSent = c.refused > 0 ? sent : i.recipientTotal;
            i.nextSend = markerText(MarkerCompleted);
            i.status = Completed;
        } else if (ran) {
            const std::time_t now = s_.clock->now();
            // Example: a frequency of 30 sets the next batch 1800 s from now. Frequency 0 waits
            // for the user.
            i.nextSend = i.frequency != 0 ? timeText(now + static_cast<std::time_t>(i.frequency) * 60)
                                          : markerText(MarkerNextByHand);
            // Only deferred recipients are left: the next batch comes with their next try.
            if (unsent == c.deferred)
                if (auto at = earliestRetry(s_.db->handle()))
                    i.nextSend = timeText(std::max(*at, now));
            i.recipientSent = sent;
            i.status = Processing;
        }
        // When the run returned false without a cancel, no branch applies and the item is stored
        // still at 9.
        store(i);
        ok = ran;
    } catch (const std::exception &e) {
        s_.op.warn(std::string("An error was encountered sending your scheduled messages: \r\n") + e.what());
    }
    // The send table is freed after success and after a caught error alike.
    listdb::FreeSendMailTable(*s_.db, false);
    return ok;
}

bool Schedules::sendNow(std::int64_t index, bool all) {
    auto i = item(index);
    if (!i)
        return false;
    i->status = Processing;
    // Setting the next time to now makes the next runDue find the item due, even when it was held.
    i->nextSend = timeText(s_.clock->now());
    // "All" is stored, so later batches also send to every remaining recipient.
    if (all)
        i->sendCount = 0;
    store(*i);
    return true;
}

bool Schedules::sendNowAndRun(std::int64_t index, bool all, bool *busy) {
    if (!sendNow(index, all))
        return false;
    const auto lock = s_.db->store().tryScheduleRunLock();
    if (busy)
        *busy = !lock;
    // When the lock is busy, the item stays due for whichever program holds the lock.
    return lock && SendScheduledMessage(index);
}

bool Schedules::hold(std::int64_t index) {
    auto i = item(index);
    if (!i)
        return false;
    // Held items are skipped by NextScheduleDelay until resumed.
    i->status = OnHold;
    store(*i);
    return true;
}

bool Schedules::resume(std::int64_t index) {
    auto i = item(index);
    if (!i || i->status == Completed)
        return false;
    // nextSend is left as it was, so a past time makes the item due at once.
    i->status = i->recipientSent != 0 ? Processing : NotStarted;
    store(*i);
    return true;
}

bool Schedules::remove(std::int64_t index) {
    auto i = item(index);
    if (!i)
        return false;
    if (!i->sendTableFile.empty()) {
        const std::string path = sendListPath(s_, *i);
        // The table file, its index file, and what SQLite may have left beside it (log, shared
        // memory, journal).
        for (const std::string &f : {path, fs::path(path).replace_extension(".idx").string(), path + "-wal",
                                     path + "-shm", path + "-journal"}) {
            std::error_code ec;
            // A file that cannot be removed is reported, and the loop goes on to the rest.
            if (fs::exists(f) && !fs::remove(f, ec))
                s_.op.warn("An error was encountered deleting the file, " + f + ".");
        }
    }
    try {
        // The row is deleted after the files. When this fails, the files are already gone.
        s_.db->store().deleteScheduleRow(index);
    } catch (const std::exception &) {
        s_.op.warn("The entry could not be deleted.");
        return false;
    }
    return true;
}

std::vector<core::RecipientRow> Schedules::recipients(std::int64_t index) const {
    auto i = item(index);
    if (!i || i->sendTableFile.empty())
        return {};
    // Items without a send list file give an empty list.
    return sendListFileRows(sendListPath(s_, *i), s_.logs);
}

} // namespace orv::outgoing
