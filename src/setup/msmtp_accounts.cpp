// msmtp's accounts (~/.msmtprc, ~/.config/msmtp/config): each account's SMTP server and sender, and the
// default account; the password commands are never read.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include "core/settings_files.h"
#include "core/text.h"

#include <deque>
#include <map>

namespace orv::setup {

using core::trim;

namespace {

using Commands = std::map<std::string, std::string>;

// One command a line: "defaults" for the accounts that follow, "account NAME [: OTHER, ...]" starting
// an account that takes over others' settings, "account default : NAME" naming the default.
void readMsmtpFile(const std::string &path, const std::string &text, Discovery &found) {
    Commands defaults, aliasCommands;
    std::deque<std::pair<std::string, Commands>> accounts; // keeps `current` valid as it grows
    std::string defaultName;
    Commands *current = &defaults;
    auto find = [&](const std::string &name) -> Commands * {
        for (auto &[n, c] : accounts)
            if (n == name)
                return &c;
        return nullptr;
    };
    for (const std::string &raw : core::splitLines(text)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find_first_of(" \t");
        const std::string command = line.substr(0, blank);
        std::string argument = blank == std::string::npos ? "" : trim(line.substr(blank));
        if (!argument.empty() && argument[0] == '"') {
            std::vector<std::string> words = lineWords(argument);
            argument = words.empty() ? "" : words.front();
        }
        if (command == "defaults") {
            current = &defaults;
        } else if (command == "account") {
            const size_t colon = argument.find(':');
            const std::string name = trim(argument.substr(0, colon));
            if (name.empty())
                throw ConfigError("an account without a name");
            Commands settings = defaults;
            std::vector<std::string> from;
            if (colon != std::string::npos)
                from = core::SplitToList(argument.substr(colon + 1), ",", false, false);
            for (const std::string &other : from) {
                const Commands *base = find(other);
                if (!base)
                    throw ConfigError("an account that takes over an unknown one");
                for (const auto &[k, v] : *base)
                    settings[k] = v;
            }
            if (name == "default" && from.size() == 1) {
                defaultName = from.front(); // an alias of the default account, not one more account
                current = &aliasCommands;
                continue;
            }
            accounts.emplace_back(name, settings);
            current = &accounts.back().second;
        } else if (command == "password" || command == "passwordeval") {
            continue; // never copied: the user types the password, which goes to the keyring
        } else {
            (*current)[command] = argument;
        }
    }
    for (const auto &[name, c] : accounts) {
        auto value = [&c](const char *key) {
            auto it = c.find(key);
            return it == c.end() ? std::string() : it->second;
        };
        FoundAccount a;
        a.source = "msmtp";
        a.file = path;
        a.name = name;
        a.isDefault = name == defaultName || name == "default";
        a.smtpServer = value("host");
        if (!value("port").empty())
            a.smtpPort = portNumber(value("port"));
        else if (yesValue(value("tls")) && value("tls_starttls") == "off")
            a.smtpPort = 465; // TLS from the start without a port: the submissions port
        const std::string from = value("from");
        if (from.find('@') != std::string::npos && from.find('%') == std::string::npos)
            a.replyEmail = from; // "%U@%H" patterns are filled in by msmtp when it sends
        a.replyName = value("from_full_name");
        found.accounts.push_back(std::move(a));
    }
}

} // namespace

void readMsmtp(const UserFolders &folders, Discovery &found) {
    for (const std::string &path : {folders.configHome + "msmtp/config", folders.home + ".msmtprc"})
        withConfigFile(path, found, [&](const std::string &text) { readMsmtpFile(path, text, found); });
}

} // namespace orv::setup
