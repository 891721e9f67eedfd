// Before an options window shows its values: what other programs (the command line, a cron job)
// wrote since this program read the settings, taken in without losing this program's own changes.
#pragma once

namespace orv::app {
class Application;
}

namespace orv::options {

// Settings.ini, the secrets and the settings folder's list files (Settings::Refresh), and the open
// database's group list (Cats.txt of its folder), each merged with this program's unsaved changes.
// False when Settings.ini could not be read (the values held stay).
bool refreshSettings(app::Application &app);

} // namespace orv::options
