// The desktop front end's entry: the Qt application, the single-instance hand-over, the splash, the
// database opened at start-up and the main window.
#pragma once

#include <string>

namespace orv::ui {

// Runs the desktop in the home folder until its main window closes; the process's exit code.
int runDesktop(const std::string &home, int argc, char **argv);

} // namespace orv::ui
