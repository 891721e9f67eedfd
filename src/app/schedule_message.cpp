// The schedule use case: a composed message stored as a schedule item with its own send table.
#include "app/schedule_message.h"

#include "app/application.h"
#include "listdb/send_list.h"

namespace orv::app {

std::int64_t scheduleMessage(Application &app, const SendRequest &request,
                             const outgoing::ScheduleChooser &choose) {
    if (!methodChosen(app, request.settings.method.has_value()))
        return 0;
    applySendSettings(app, request.settings);
    if (!listdb::CreateSendMailTable(app.db, app.op))
        return 0;
    outgoing::Recipients recipients(app.services, request.selection);
    chooseRecipients(request.recipients, recipients);
    outgoing::MessageDraft draft = request.draft; // the checks may change the draft they get
    const std::int64_t id = app.schedules().CheckSchedSend(recipients, draft, choose);
    // The item keeps its send table; one that was not stored leaves nothing behind.
    listdb::FreeSendMailTable(app.db, id == 0);
    return id;
}

} // namespace orv::app
