// Where Orvantis keeps its files: the home folder (AppPath), its settings folder and default
// database folder.
#pragma once

#include <string>

namespace orv::core {

// What the home-folder choice reads from the process: the --home option, the environment and the
// program's folder. Filled from the running process by HomeSources::current(); tests fill it by hand.
struct HomeSources {
    std::string option;        // --home, empty when not given
    std::string orvantisHome;  // $ORVANTIS_HOME
    std::string xdgDataHome;   // $XDG_DATA_HOME
    std::string userHome;      // $HOME
    std::string programFolder; // the executable's folder, ending with "/"
    static HomeSources current(const std::string &homeOption);
};

struct HomeChoice {
    std::string path;   // the home folder, ending with "/"
    std::string notice; // one line for the operator when a list was found in the old place; else empty
};

// The home folder: --home, else $ORVANTIS_HOME, else the user's data folder ($XDG_DATA_HOME/orvantis,
// else ~/.local/share/orvantis). The program's folder only for a portable install (a file
// orvantis.portable beside the program), or when it still holds a list from the time it was the
// default (Config/ or DB/ in it): that list is opened, with a notice, so nobody loses one. Data never
// lands in a build folder by default, where deleting the build would delete the list.
// The folder chosen is created.
HomeChoice chooseHome(const HomeSources &from);

// chooseHome of the running process; the notice is dropped.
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

// The file beside the program that makes an install portable (data kept beside the program).
inline constexpr const char *kPortableMarker = "orvantis.portable";

} // namespace orv::core
