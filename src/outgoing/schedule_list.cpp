// The schedule list's rows and its delete operation.
#include "outgoing/schedule_list.h"

namespace orv::outgoing {

// Each row field is converted to display text. A next-send value whose marker is MarkerStartByHand
// shows as "Manual", and a sendCount of 0 shows as "All" (e.g. 0 → "All", 250 → "250").
ScheduleRow scheduleRow(const ScheduleItem &i) {
    ScheduleRow r;
    r.index = i.index;
    r.name = i.batchName;
    r.created = i.startDate;
    r.status = statusName(i.status);
    r.nextSending = markerOf(i.nextSend) == MarkerStartByHand ? "Manual" : i.nextSend;
    r.frequency = frequencyText(i.frequency);
    r.perSending = i.sendCount == 0 ? "All" : std::to_string(i.sendCount);
    r.total = std::to_string(i.recipientTotal);
    r.sent = std::to_string(i.recipientSent);
    r.method = sendingMethodName(i.sendType);
    r.sendFile = i.sendTableFile;
    r.subject = i.subject;
    return r;
}

bool shownInScheduleList(const ScheduleItem &i, bool hideCompleted) {
    // With hideCompleted false every item passes. With it true, only items in Processing,
    // NotStarted or Running pass.
    return !hideCompleted || i.status == Processing || i.status == NotStarted || i.status == Running;
}

std::vector<ScheduleItem> scheduleListItems(Schedules &schedules, core::Operator &op, bool hideCompleted) {
    std::vector<ScheduleItem> all = schedules.items();
    // The notice depends on the whole table, not on the filtered result. A table holding only
    // hidden items returns an empty vector with no notice.
    if (all.empty())
        op.inform("You do not have any items in your send schedule.  To start a new scheduled sending use "
                  "the 'Send E-mail to List' function.");
    std::vector<ScheduleItem> shown;
    for (auto &i : all)
        if (shownInScheduleList(i, hideCompleted))
            shown.push_back(std::move(i));
    return shown;
}

bool deleteScheduleItem(Schedules &schedules, core::Operator &op, std::int64_t index) {
    // The question comes first, so a No leaves the schedule untouched.
    if (!op.confirm("Are you sure you want to remove this item?"))
        return false;
    // A failed remove returns false without telling the operator anything.
    if (!schedules.remove(index))
        return false;
    // The table is read again after the removal to decide whether the "no more items" notice
    // applies.
    if (schedules.items().empty())
        op.inform("You have no more items in your send schedule.");
    return true;
}

} // namespace orv::outgoing
