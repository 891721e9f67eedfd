// The desktop's schedule timer: when the next batch is due, and the due batches sent inside the main
// window's bracket with the progress window.
#pragma once

namespace orv::app {
class Application;
}

namespace orv::ui {

class Tfrmmain;

// Sets the window's scheduledSendDelta and runScheduledSend. An item whose time passed while the
// program was closed is due at once when the timer is next armed.
void wireScheduledSending(app::Application &app, Tfrmmain &frmmain);

} // namespace orv::ui
