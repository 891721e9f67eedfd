// The settings tests' home folder.
#include "support/settings_home.h"

#include <filesystem>

namespace orv::test {

SettingsHome::SettingsHome() {
    // The Config folder is created up front so that every store made by make() finds it.
    std::filesystem::create_directories(dir.path() + "Config");
}

// Each store's clock is frozen at the now captured by value, so the dates it computes repeat from
// run to run.
std::unique_ptr<core::Settings> SettingsHome::make(double now) const {
    auto s = std::make_unique<core::Settings>(dir.path(), dir.path() + "Config/");
    s->now = [now] { return now; };
    return s;
}

std::string SettingsHome::ini() const {
    return dir.read("Config/Settings.ini");
}

void SettingsHome::ini(const std::string &text) const {
    dir.write("Config/Settings.ini", text);
}

} // namespace orv::test
