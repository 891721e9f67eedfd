// `orvantis backup`: the back-up file of the current database, named by the back-up settings.
#include "cli/list_session.h"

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

int run(CliContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(0, 0);
    ListSession s(ctx);
    if (!s.open())
        return ExitFailed;
    const auto &settings = s.session.settings;
    views::ExportContext ectx{s.db.handle(), ctx.op, ctx.progress};
    // Not interactive: the path on stdout stands in for the desktop's "saved as" message.
    const auto result = views::SaveBackUpFile(ectx, settings.BackUpFilename, settings.newbackupfilename,
                                              s.db.folder(), false);
    if (!result.saved)
        return ExitFailed;
    std::cout << result.file << "\n";
    return ExitOk;
}

CommandRegistrar reg({"backup", "write the back-up file of the list and print its path", kUsage, run});
} // namespace

} // namespace orv::cli
