// Resuming an interrupted sending from the main window's menu.
#include "ui/outgoing/resume_sending_command.h"

#include "app/application.h"
#include "app/send_message.h"

namespace orv::ui {

void ResumeSendingClick(app::Application &app) {
    if (!app.db.DatabaseOpen)
        return;
    app::SendRequest request;
    request.resume = true;
    if (app::sendMessage(app, request).end == app::SendResult::End::NothingToResume)
        app.op.inform("There is no interrupted sending to resume.");
}

} // namespace orv::ui
