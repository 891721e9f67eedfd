// The desktop's folder scan: the main window's scan timer and its "Check Mail Store for New Entries"
// command run the scan command object, the same passes as `orvantis scan`, over the desktop's operator.
#pragma once

namespace orv::app {
class Application;
}

namespace orv::ui {

class Tfrmmain;

// Sets the window's runFolderScan: a scan of the open list inside the window's bracket (timers
// stopped, then re-armed), the status gauge following the pass, the information page refreshed.
// Without an open list the scan only re-arms the timers.
void wireFolderScan(app::Application &app, Tfrmmain &frmmain);

} // namespace orv::ui
