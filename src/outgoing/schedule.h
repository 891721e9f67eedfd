// Scheduled sending: the schedule items of mailschd.dat (a message kept with its own send list, sent
// at a time, all at once or in batches), the due-time arithmetic with its marker dates, one batch run,
// and the operations of the schedule list.
#pragma once

#include "core/operator.h"
#include "outgoing/mail/send_method.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

class TdmMailSend;
class Recipients;
struct MessageDraft;

enum ScheduleStatus {
    NotStarted = 0,
    Processing = 1,
    Completed = 5,
    Cancelled = 7,
    Running = 9,
    OnHold = 11
};
// "Not Started", "Processing", "Completed", "Cancelled", "Error Encountered", "On Hold".
std::string statusName(int status);

// NextSend markers, recognised by their whole-day part: 15 completed, 17 the next batch waits to be
// started by hand, 19 the item starts only by hand.
enum NextSendMarker { MarkerCompleted = 15, MarkerNextByHand = 17, MarkerStartByHand = 19 };

struct ScheduleItem {
    std::int64_t index = 0;
    std::string batchName;
    std::string startDate; // "YYYY-MM-DD HH:MM:SS"
    std::string nextSend;  // "YYYY-MM-DD HH:MM:SS", or a marker date
    int frequency = 0;     // minutes between batches; 0 = each batch by hand
    int sendCount = 0;     // recipients per batch; 0 = all remaining
    std::int64_t recipientTotal = 0, recipientSent = 0;
    std::string subject, body;
    bool html = false, customized = false;
    std::vector<std::string> attachments;
    int sendType = MethodSMTP;
    int status = NotStarted;
    std::string sendTableFile; // file name in the database folder
};

// The schedule dialog's choices.
struct ScheduleChoice {
    std::string name;
    enum class Start { Now, At, ByHand } start = Start::Now;
    std::time_t at = 0;     // with Start::At
    bool allAtOnce = false; // else batches of batchCount
    int batchCount = 1000;  // 1 to 1000000
    bool byHandBetween = false;
    int every = 1; // 1 to 24
    enum class Unit { Minutes, Hours, Days } unit = Unit::Hours;
    std::optional<int> sendType; // when editing: the chosen method
};

// Asks for the choice once the message has passed its checks (the schedule dialog); nullopt cancels.
using ScheduleChooser = std::function<std::optional<ScheduleChoice>()>;

// The marker date's text ("1900-01-16 00:00:00" for 17) and the marker of a NextSend (0 for none).
std::string markerText(int marker);
int markerOf(const std::string &nextSend);
std::string timeText(std::time_t t);
std::optional<std::time_t> parseTime(const std::string &text);

class Schedules {
public:
    Schedules(listdb::Services &services, TdmMailSend &mail);

    // A new item from a composed message whose send list is open: the checks of a sending (the list
    // generated), the choice, the mail-log record, then the item (the send list is kept). Returns its
    // index; 0 when a check or the chooser stopped it, or on failure (reported).
    std::int64_t CheckSchedSend(Recipients &recipients, MessageDraft &draft, const ScheduleChooser &choose);
    std::int64_t CheckSchedSend(Recipients &recipients, MessageDraft &draft, const ScheduleChoice &choice);
    // Stores the choice into the item; false when it is completed (reported) or on failure.
    bool SaveScheduleSettings(ScheduleItem &item, const ScheduleChoice &choice);
    // The reverse: the dialog's values for the item.
    ScheduleChoice ShowScheduleSettings(const ScheduleItem &item) const;

    std::vector<ScheduleItem> items() const;
    std::optional<ScheduleItem> item(std::int64_t index) const;
    // Writes the item (a new one when its index is 0); returns its index.
    std::int64_t store(const ScheduleItem &item);

    // The delay until the next batch in milliseconds: 0 nothing scheduled, 250 one is due now (due
    // receives it). hint receives "Next message scheduled to send at ...".
    std::int64_t NextScheduleDelay(std::optional<std::int64_t> *due = nullptr,
                                   std::string *hint = nullptr) const;

    // The timer's step: runs every batch that is due now; returns the delay until the next one (0 none).
    // ran receives the items it ran. One program at a time runs batches (the list's schedule
    // lock, shared by every program on the list): a second caller runs nothing and gets busy set (a cron job
    // that overlaps the desktop's timer, or a batch that outlasts the cron interval, never sends a batch
    // twice).
    std::int64_t runDue(std::vector<std::int64_t> *ran = nullptr, bool *busy = nullptr);
    // One batch of the item (its status set to 9 while it runs); false when it could not run.
    bool SendScheduledMessage(std::int64_t index);

    // The schedule list's operations. sendNow with all sends to every remaining recipient.
    bool sendNow(std::int64_t index, bool all);
    // sendNow, then the batch at once (under the lock of runDue; busy set when another program holds
    // it, the item then staying due). True when the batch ran.
    bool sendNowAndRun(std::int64_t index, bool all, bool *busy = nullptr);
    bool hold(std::int64_t index);
    // A held or cancelled item back in the queue, its next sending as it was.
    bool resume(std::int64_t index);
    // Deletes the item and its send list ("An error was encountered deleting the file, ..." when a file
    // cannot be removed; the item goes anyway).
    bool remove(std::int64_t index);
    // The rows of the item's send list (empty when it has none or it cannot be read).
    std::vector<core::RecipientRow> recipients(std::int64_t index) const;

private:
    listdb::Services &s_;
    TdmMailSend &mail_;
};

// "Every 2 hours", "Every 90 minutes", "Every 3 days", "" for 0.
std::string frequencyText(int minutes);
// The schedule list's name of a sending method: "Sendmail" (0), "Drafts (plain text)" (1), "Drafts"
// (2), "SMTP" (3), "SMTP Server" (4), else "Unknown".
std::string sendingMethodName(int method);

} // namespace orv::outgoing
