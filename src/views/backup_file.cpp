// Choosing the back-up file's name and writing it through the export writer.
#include "views/backup_file.h"

#include "core/files.h"

namespace orv::views {

std::string backUpFileName(const std::string &BackUpFilename, bool newbackupfilename,
                           const std::string &databaseFolder) {
    std::string name;
    if (!BackUpFilename.empty()) {
        // When a folder is named, the file goes inside it as backup.csv.
        if (core::FolderExists(BackUpFilename)) {
            name = core::fixpath(BackUpFilename, true) + "backup.csv";
        } else {
            // A file path is kept only if the part up to its last slash or backslash is an
            // existing folder; a bare name without a separator falls back to the database folder.
            auto slash = BackUpFilename.find_last_of("/\\");
            if (slash != std::string::npos && core::FolderExists(BackUpFilename.substr(0, slash + 1)))
                name = BackUpFilename;
        }
    }
    if (name.empty())
        name = databaseFolder + "backup.csv";
    if (newbackupfilename) {
        std::string unique = core::UniqueFileName(name, " ");
        // When no unique name is returned, the plain name is kept.
        if (!unique.empty())
            name = unique;
    }
    return name;
}

BackUpResult SaveBackUpFile(listdb::Services &ctx, listdb::ListStore &store,
                            const std::string &BackUpFilename, bool newbackupfilename,
                            const std::string &databaseFolder, bool Interactive,
                            const std::function<void(bool)> &newformpreparation) {
    // The destructor calls newformpreparation(false) on a normal return and also when exportlist
    // throws.
    struct Bracket {
        const std::function<void(bool)> &f;
        explicit Bracket(const std::function<void(bool)> &fn) : f(fn) {
            if (f)
                f(true);
        }
        ~Bracket() {
            if (f)
                f(false);
        }
    } bracket(newformpreparation);

    BackUpResult r;
    r.file = backUpFileName(BackUpFilename, newbackupfilename, databaseFolder);
    // No heading, comma-separated, backup mode (which selects the progress text), every field.
    r.saved = exportlist(ctx, store, r.file, "", ",", true, allExportFields());
    // Failures are reported inside exportlist; this message is only for success.
    if (Interactive && r.saved)
        ctx.op.inform("Your backup file has been saved as " + r.file +
                      ".  You can view it with Excel or Notepad");
    return r;
}

} // namespace orv::views
