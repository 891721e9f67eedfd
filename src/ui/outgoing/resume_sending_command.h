// "Resume Interrupted Sending...": the desktop's way to finish a sending that was cut off.
#pragma once

namespace orv::app {
class Application;
}

namespace orv::ui {

// Sends to the recipients of the interrupted sending not yet sent (its closing summary follows), as
// `orvantis send --resume` does; says so when no sending is waiting.
void ResumeSendingClick(app::Application &app);

} // namespace orv::ui
