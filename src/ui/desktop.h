// The desktop front end's entry: the Qt application, the single-instance hand-over, the splash, the
// database opened at start-up and the main window.
#pragma once

#include <string>

namespace orv::app {
class Application;
}

namespace orv::ui {

class Tfrmmain;

// The start-up steps once the main window exists: the database opened (its questions and the
// Create/Open dialog when none opens), then the window shown and its FormShow steps.
void startMainWindow(app::Application &app, Tfrmmain &frmmain);

// Runs the desktop in the home folder until its main window closes; the process's exit code.
// homeGiven: the home was named (--home, ORVANTIS_HOME), and keeps its own window layout.
int runDesktop(const std::string &home, bool homeGiven, int argc, char **argv);

} // namespace orv::ui
