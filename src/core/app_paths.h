// Where Orvantis keeps its files: the home folder (AppPath), its settings folder and default
// database folder.
#pragma once

#include <string>

namespace orv::core {

// The home folder with a trailing "/": the given folder (--home) when not empty, else $ORVANTIS_HOME,
// else the executable's folder when writable, else ~/.local/share/orvantis/ (created).
std::string resolveAppPath(const std::string &homeOption);

// The folder of the running executable, with a trailing "/".
std::string executableFolder();

// home + "Config/", created with its parents when missing; the home itself when that fails.
std::string resolveSettingsFolder(const std::string &appPath);

// home + "DB/": where a new database goes by default.
inline std::string defaultDatabaseFolder(const std::string &appPath) {
    return appPath + "DB/";
}

// Where a home under a desktop folder falls back to for a database that is not found there.
inline const char *kInstallFolder = "/opt/orvantis/";

} // namespace orv::core
