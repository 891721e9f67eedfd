// Where a database lives: the stored folder text resolved to a folder, whether a folder holds a
// database, and its information file. File names in a database folder compare without regard to
// letter case.
#pragma once

#include "core/files.h"
#include "core/text.h"

#include <string>

namespace orv::listdb {

// The stored text ("%", "%/DB", "%\DB", "", a path) as a folder ending with "/". "%" is the home
// (appPath); an empty text and "%/DB" are the home's DB subfolder. With useInstallFallback and a home
// under a "/Desktop/" folder, the install folder stands in for the home.
std::string ResolveDBFolder(const std::string &stored, const std::string &appPath, bool UseInstallFallback);

using core::findFileIgnoringCase;

// The table file of that name in the folder (any letter case), or "" when there is none or it is
// empty: a zero-byte file holds no table (SQLite would take it for an empty database), so it counts
// as a missing table, to be created, never as a damaged one to repair.
std::string findTableFile(const std::string &folder, const std::string &name);

// True when the folder holds an entries table file (mailist.DAT, any letter case, not empty).
bool databaseexistsindirectory(const std::string &folder);

using core::withSlash;

// DBInfo.ddt of a database folder (section "Information").
struct DBInfo {
    int Records = 0;
    std::string DatabaseName = "Default Database";
    int Groups = 0; // written only
};

// Reads folder + "DBInfo.ddt"; a missing file or key gives the defaults.
DBInfo ReadDBInfo(const std::string &databaseFolder);
// Writes folder + "DBInfo.ddt"; false on failure.
bool WriteDBInfo(const std::string &databaseFolder, const DBInfo &info);

} // namespace orv::listdb
