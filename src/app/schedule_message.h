// Making a schedule item from a composed message, as the schedule dialog and `orvantis schedule add`
// do: the method question, the send table and its recipients, the checks, the schedule's choice, then
// the mail log and the item, which keeps the send table for its batches.
#pragma once

#include "app/send_message.h"
#include "outgoing/schedule.h"

#include <cstdint>

namespace orv::app {

class Application;

// The item's index; 0 when nothing was stored (a check or the method question stopped it, the
// chooser was cancelled, or storing failed: reported). The chooser is asked only after the checks
// have passed, so the schedule dialog opens over a message that can be sent.
std::int64_t scheduleMessage(Application &app, const SendRequest &request,
                             const outgoing::ScheduleChooser &choose);

} // namespace orv::app
