// `orvantis config list|get|set`: the keys of Settings.ini with their values; secrets are only shown
// as set or not set and are kept in the secret store.
#include "cli/commands.h"
#include "core/settings_files.h"
#include "core/settings_keys.h"

#include <iostream>

namespace orv::cli {

namespace {
using core::SettingKey;

std::string shown(const core::Settings &s, const SettingKey &k) {
    if (k.secret())
        return k.get(s).empty() ? "(not set)" : "(set)";
    return k.get(s);
}

const SettingKey &keyOrThrow(const std::string &name) {
    const SettingKey *k = core::findSettingKey(name);
    if (!k)
        throw UsageError("unknown setting " + name + " (see orvantis config list)");
    return *k;
}

} // namespace

Work configRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {});
    args.requirePositional(1, 3);
    const auto &pos = args.positional();
    const std::string &action = pos[0];
    if (action == "list") {
        args.requirePositional(1, 1);
    } else if (action == "get") {
        args.requirePositional(2, 2);
    } else if (action == "set") {
        args.requirePositional(3, 3);
    } else {
        throw UsageError("unknown action " + action);
    }
    const SettingKey *key = action == "list" ? nullptr : &keyOrThrow(pos[1]);

    return [=](CommandContext &ctx) mutable -> int {
        core::Settings &s = ctx.app.settings;

        if (action == "list") {
            std::string section;
            for (const auto &k : core::settingKeys()) {
                if (section != k.section) {
                    section = k.section;
                    std::cout << "[" << section << "]\n";
                }
                std::cout << k.name << "=" << shown(s, k) << "\n";
            }
        } else if (action == "get") {
            std::cout << shown(s, *key) << "\n";
        } else {
            std::string value = pos[2];
            // A secret given as "-" is read from the first line of stdin, out of sight of the process list.
            if (key->secret() && value == "-" && !std::getline(std::cin, value))
                value.clear();
            if (key->secret() && !value.empty() && value.back() == '\r')
                value.pop_back();
            std::string why;
            if (!core::assignSetting(s, *key, value, why))
                throw UsageError(std::string(key->name) + " " + why);
            // Move without a folder to move to reads back as Delete at the next load: said, not hidden.
            if (std::string(key->name) == "AfterProcess" && key->get(s) == "Move" && s.MoveFolder.empty())
                std::cerr << "WARNING: AfterProcess Move needs a MoveFolder; without one it reads back as "
                             "Delete (set MoveFolder first)\n";
            if (!ctx.app.saveSettings())
                return ExitFailed;
            if (key->readOnly()) {
                // Keys the program only reads are written here because the operator asked for it.
                core::IniFile ini;
                const std::string path = s.settingsFolder() + "Settings.ini";
                if (ini.load(path) == core::FileRead::Failed)
                    return ExitFailed;
                ini.set(key->section, key->name, key->get(s));
                if (!ini.save(path)) {
                    std::cerr << "ERROR: cannot write " << path << "\n";
                    return ExitFailed;
                }
            }
        }
        if (action != "set" && !ctx.app.saveSettings())
            return ExitFailed;
        return ExitOk;
    };
}

std::string configUsage() {
    return "Usage: orvantis config list\n"
           "       orvantis config get KEY\n"
           "       orvantis config set KEY VALUE\n"
           "Shows every setting by section, one setting's value, or sets one. KEY is a key name\n"
           "(SMTPHost) or SECTION.KEY (MailStore.Host), letter case ignored. Booleans take true or\n"
           "false, numbers are checked against their range, enumerations take their words.\n"
           "Passwords (SmtpPassword, ProfilePassword, MailStore.Password) are kept in the secret\n"
           "store, never in Settings.ini, and are shown only as (set) or (not set); VALUE \"-\" reads\n"
           "a password from the first line of standard input, an empty VALUE forgets it.\n"
           "Each run loads and saves the settings as the desktop does.\n"
           "Exit codes: 0 done; 1 the settings could not be read or written; 2 an unknown key or a\n"
           "value of the wrong type.\n";
}

} // namespace orv::cli
