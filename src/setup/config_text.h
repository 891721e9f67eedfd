// Small readers for the configuration files of other mail programs: INI-like key files, lines of
// words with quotes, and the checks on paths found in them. No file is ever written.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orv::setup {

// A file the reader does not understand; the discovery skips it.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "[Section]" groups of "key=value" lines (GLib key files, profiles.ini, Python's ConfigParser).
struct KeyFile {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    std::vector<Section> sections; // a key before the first group goes to a section named ""

    const Section *section(const std::string &name) const; // letter case ignored
    std::optional<std::string> get(const std::string &section, const std::string &key) const;
    std::string value(const std::string &section, const std::string &key) const { // "" when missing
        return get(section, key).value_or("");
    }
};

struct KeyFileSyntax {
    std::string separators = "="; // ConfigParser also takes ":"
    std::string comments = "#";   // first characters of a comment line
    bool continuation = false;    // an indented line continues the value above (ConfigParser)
    bool keyFileEscapes = false;  // GLib's \s \n \t \r \\ in values
};

// Throws ConfigError on a line that is neither blank, a comment, a group nor a key with a value.
KeyFile parseKeyFile(const std::string &text, const KeyFileSyntax &syntax = {});

// One line as words: blanks separate, a double-quoted word may hold blanks and \" \\ escapes; a "#"
// outside quotes at the start of a word ends the line. Throws ConfigError on an open quote.
std::vector<std::string> lineWords(const std::string &line);

// The file's text; nullopt when it does not exist. Throws ConfigError when it exists but cannot be
// read, or is too big to be a configuration file.
std::optional<std::string> readConfigFile(const std::string &path);

// "~/x" and "~" of a configuration value, against the home folder; other paths as they stand.
std::string expandHome(const std::string &path, const std::string &home);
bool isDirectory(const std::string &path);
// A Maildir: a folder with cur/ and new/.
bool isMaildir(const std::string &path);
// A port number 1-65535; throws ConfigError otherwise.
int portNumber(const std::string &text);
// "yes", "true", "on", "1" (letter case ignored).
bool yesValue(const std::string &text);

} // namespace orv::setup
