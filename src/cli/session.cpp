// The command line's session: logs and settings of the home folder.
#include "cli/session.h"

#include "core/app_paths.h"

namespace orv::cli {

CliSession::CliSession(CliContext &c) : ctx(c), settings(c.home, core::resolveSettingsFolder(c.home)) {
    logs.setAppPath(ctx.home);
    settings.logs = &logs;
    settings.askSiteReminder = false; // unattended runs never stop on the web-site question
}

CliSession::~CliSession() = default;

bool CliSession::load() {
    settings.LoadDatabaseSection();
    bool ok = settings.Loadentries(ctx.op);
    logs.setDebugLogging(settings.DebugLogging);
    logs.setMaintainLog(settings.MaintainLog);
    return ok;
}

bool CliSession::save() {
    return settings.SaveEntries(ctx.op);
}

} // namespace orv::cli
