// The schedule list: its rows as the list shows them (columns, "Manual", "All", "Hide Completed
// items"), and the operations that ask the operator (delete with its question).
#pragma once

#include "outgoing/schedule.h"

#include <string>
#include <vector>

namespace orv::outgoing {

// One row: "Schedule Name", "Creation Date", "Status", "Next Sending", "Send Frequency", "Recip. per
// Sending", "Total # of Recip.", "# Already Sent To", "Sending Method", "Send File", and the subject as
// the row's preview line.
struct ScheduleRow {
    std::int64_t index = 0;
    std::string name, created, status, nextSending, frequency, perSending, total, sent, method, sendFile,
        subject;
};
ScheduleRow scheduleRow(const ScheduleItem &item);

// Whether the list shows the item: with hideCompleted only those in status 0, 1 or 9 (completed,
// cancelled and held items are hidden).
bool shownInScheduleList(const ScheduleItem &item, bool hideCompleted);

// The list's items; hideCompleted keeps those in status 0, 1 or 9 only. An empty table first shows
// "You do not have any items in your send schedule.  To start a new scheduled sending use the 'Send
// E-mail to List' function.".
std::vector<ScheduleItem> scheduleListItems(Schedules &schedules, core::Operator &op, bool hideCompleted);

// "Delete Item": asks "Are you sure you want to remove this item?", deletes the item with its send
// list, and says "You have no more items in your send schedule." when none is left. False when the
// operator said No or the item could not be deleted.
bool deleteScheduleItem(Schedules &schedules, core::Operator &op, std::int64_t index);

} // namespace orv::outgoing
