// What most commands share: the logs and the settings of the home, loaded as the desktop loads them
// at start-up, with every message going through the command line's operator.
#pragma once

#include "cli/command.h"
#include "core/logs.h"
#include "core/settings.h"

#include <memory>

namespace orv::cli {

class CliSession {
public:
    explicit CliSession(CliContext &ctx);
    ~CliSession();

    // The database section, then Loadentries; the logs follow DebugLogging and MaintainLog.
    // False when Settings.ini could not be read (the warning has been shown).
    bool load();
    // SaveEntries; false when a file could not be written (the warning has been shown).
    bool save();

    CliContext &ctx;
    core::Logs logs;
    core::Settings settings;
};

} // namespace orv::cli
