// Resolution of the home, settings and database folders.
#include "core/app_paths.h"

#include "core/text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::core {

namespace {
// An unset variable and one set to an empty text both give "", so both count as not given below.
std::string env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Makes the folder absolute (keeping the relative path when that fails), creates it with its
// parents, and returns it normalized with a trailing "/". A failure to create is ignored here.
std::string created(const fs::path &folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec)
        p = folder;
    fs::create_directories(p, ec);
    return withSlash(p.lexically_normal().string());
}

// A list kept in the program's folder while that was the default home.
bool holdsOldList(const std::string &folder) {
    std::error_code ec;
    // The folder is expected to end with "/", as HomeSources::programFolder does.
    return fs::is_directory(folder + "Config", ec) || fs::is_directory(folder + "DB", ec);
}
} // namespace

HomeSources HomeSources::current(const std::string &homeOption) {
    return {homeOption, env("ORVANTIS_HOME"), env("XDG_DATA_HOME"), env("HOME"), executableFolder()};
}

std::string executableFolder() {
    std::error_code ec;
    // Resolves the running program through /proc/self/exe; where that link cannot be read, the
    // current directory is used instead.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return withSlash(fs::current_path().string());
    return withSlash(exe.parent_path().string());
}

HomeChoice chooseHome(const HomeSources &from) {
    if (!from.option.empty())
        return {created(from.option), ""};
    if (!from.orvantisHome.empty())
        return {created(from.orvantisHome), ""};
    std::error_code ec;
    if (!from.programFolder.empty() && fs::exists(from.programFolder + kPortableMarker, ec))
        return {created(from.programFolder), ""};
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    fs::path data = !from.xdgDataHome.empty() && from.xdgDataHome[0] == '/'
                        ? fs::path(from.xdgDataHome) / "orvantis"
                        : fs::path(from.userHome.empty() ? "/tmp" : from.userHome) / ".local/share/orvantis";
    // The old list is checked after the data folder is worked out so the notice can name it. The
    // program folder is then used as given, neither created nor normalized.
    if (!from.programFolder.empty() && holdsOldList(from.programFolder))
        return {withSlash(from.programFolder), "Orvantis: using the list found in the program's folder " +
                                                   from.programFolder + " (the home folder is now " +
                                                   withSlash(data.string()) +
                                                   "; move the list there or start with --home)"};
    return {created(data), ""};
}

std::string resolveAppPath(const std::string &homeOption) {
    return chooseHome(HomeSources::current(homeOption)).path;
}

std::string resolveSettingsFolder(const std::string &appPath) {
    std::error_code ec;
    // Creation errors are not reported; whether Config/ exists as a folder afterwards decides
    // between it and the home.
    std::string folder = appPath + "Config/";
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec))
        return folder;
    return appPath;
}

} // namespace orv::core
