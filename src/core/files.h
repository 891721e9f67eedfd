// Path and file helpers shared by every subsystem.
#pragma once

#include <string>

namespace orv::core {

// Appends one line and "\n" to a text file, creating it when missing; Restart starts the file afresh.
// Returns false on any failure, without a message.
bool AppendLine(const std::string &file, const std::string &line, bool restart = false);

} // namespace orv::core
