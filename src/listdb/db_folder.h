// Where a database lives: the stored folder text resolved to a folder, and whether a folder holds
// a database. File names in a database folder compare without regard to letter case.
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

// True when the folder holds an entries table file (mailist.DAT, any letter case).
bool databaseexistsindirectory(const std::string &folder);

using core::withSlash;

} // namespace orv::listdb
