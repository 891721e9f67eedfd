// Resolution of the home, settings and database folders.
#include "core/app_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv::core {

namespace {
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}
} // namespace

std::string executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return withSlash(fs::current_path().string());
    return withSlash(exe.parent_path().string());
}

std::string resolveAppPath(const std::string &homeOption) {
    std::error_code ec;
    std::string chosen = homeOption;
    if (chosen.empty())
        if (const char *env = std::getenv("ORVANTIS_HOME"); env && *env)
            chosen = env;
    if (!chosen.empty()) {
        fs::path p = fs::absolute(chosen, ec);
        fs::create_directories(p, ec);
        return withSlash(p.lexically_normal().string());
    }
    std::string exe = executableFolder();
    if (access(exe.c_str(), W_OK) == 0)
        return exe;
    const char *home = std::getenv("HOME");
    fs::path p = fs::path(home && *home ? home : "/tmp") / ".local/share/orvantis";
    fs::create_directories(p, ec);
    return withSlash(p.string());
}

std::string resolveSettingsFolder(const std::string &appPath) {
    std::error_code ec;
    std::string folder = appPath + "Config/";
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec))
        return folder;
    return appPath;
}

} // namespace orv::core
