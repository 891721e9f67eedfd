// A home folder for the settings tests: its Config folder made, the scripted operator, and settings
// stores built on it with a fixed "now".
#pragma once

#include "core/settings.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>

namespace orv::test {

struct SettingsHome {
    TempDir dir;
    ScriptedOperator op;

    SettingsHome();
    // A settings store on this home whose "now" is the day serial given.
    std::unique_ptr<core::Settings> make(double now = 46000.0) const;
    // Config/Settings.ini read, or written.
    std::string ini() const;
    void ini(const std::string &text) const;
};

} // namespace orv::test
