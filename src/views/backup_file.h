// The back-up file: every entry with every exported field, comma-separated, under the name the
// settings choose (`SaveBackUpFile`).
#pragma once

#include "views/export_list.h"

#include <functional>
#include <string>

namespace orv::views {

// `BackUpFilename` when set and its folder exists (a folder itself gets "backup.csv" in it), else
// "backup.csv" in the database folder (ending with "/"); with newBackupFileName the name is made
// unique with a blank ("backup 2.csv", ...).
std::string backUpFileName(const std::string &BackUpFilename, bool newbackupfilename,
                           const std::string &databaseFolder);

struct BackUpResult {
    bool saved = false;
    std::string file; // the name chosen
};

// Writes the back-up file of the connection's entries with the progress "Backing Up Entries". Interactive: a
// finished back-up is told "Your backup file has been saved as ...". newformpreparation (the desktop's
// bracket around long work) is called with true before and false after, when given.
BackUpResult SaveBackUpFile(listdb::Services &ctx, listdb::ListStore &store,
                            const std::string &BackUpFilename, bool newbackupfilename,
                            const std::string &databaseFolder, bool Interactive,
                            const std::function<void(bool)> &newformpreparation = {});

} // namespace orv::views
