// `orvantis backup`: the back-up file of the current database, named by the back-up settings.
#include "cli/commands.h"

#include "views/backup_file.h"

#include <iostream>

namespace orv::cli {

namespace {
const char *kUsage =
    "Usage: orvantis backup\n\n"
    "Writes every entry of the current database with every field, comma-separated, to the back-up\n"
    "file and prints its path. The file is BackUpFilename (Settings.ini) when that is set and its\n"
    "folder exists (a folder gets backup.csv in it), else backup.csv in the database folder; with\n"
    "newbackupfilename on, a taken name gets a blank and 2, 3, ... before the extension. An existing\n"
    "file of the chosen name is replaced.\n";

} // namespace

Work backupRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        const auto &settings = ctx.app.settings;
        // Not interactive: the path on stdout stands in for the desktop's "saved as" message.
        const auto result =
            views::SaveBackUpFile(ctx.app.services, ctx.app.db.store(), settings.BackUpFilename,
                                  settings.newbackupfilename, ctx.app.db.folder(), false);
        if (!result.saved)
            return ExitFailed;
        std::cout << result.file << "\n";
        return ExitOk;
    };
}

std::string backupUsage() {
    return kUsage;
}

} // namespace orv::cli
