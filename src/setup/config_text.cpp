// Readers of other programs' configuration text: key files, quoted words, paths and ports.
#include "setup/config_text.h"

#include "core/settings_files.h"
#include "core/text.h"

#include <charconv>
#include <sys/stat.h>

namespace orv::setup {

using core::sameText;
using core::trim;

namespace {

// Configuration files are small; anything bigger is not one and is not read into memory.
constexpr off_t kMaxConfigBytes = 16 * 1024 * 1024;

std::string unescapeKeyFileValue(const std::string &raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += raw[i];
            break;
        }
    }
    return out;
}

} // namespace

const KeyFile::Section *KeyFile::section(const std::string &name) const {
    for (const Section &s : sections)
        if (sameText(s.name, name))
            return &s;
    return nullptr;
}

std::optional<std::string> KeyFile::get(const std::string &sectionName, const std::string &key) const {
    const Section *s = section(sectionName);
    if (!s)
        return std::nullopt;
    for (const auto &[k, v] : s->values)
        if (sameText(k, key))
            return v;
    return std::nullopt;
}

KeyFile parseKeyFile(const std::string &text, const KeyFileSyntax &syntax) {
    KeyFile file;
    int number = 0;
    for (const std::string &line : core::splitLines(text)) {
        ++number;
        const std::string t = trim(line);
        if (t.empty())
            continue;
        if (syntax.comments.find(t[0]) != std::string::npos)
            continue;
        if (syntax.continuation && (line[0] == ' ' || line[0] == '\t') && !file.sections.empty() &&
            !file.sections.back().values.empty()) {
            file.sections.back().values.back().second += "\n" + t;
            continue;
        }
        if (t[0] == '[') {
            if (t.back() != ']')
                throw ConfigError("line " + std::to_string(number) + ": a group without its closing ]");
            file.sections.push_back({trim(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        const size_t sep = t.find_first_of(syntax.separators);
        if (sep == std::string::npos || sep == 0)
            throw ConfigError("line " + std::to_string(number) + ": neither a group nor a key with a value");
        if (file.sections.empty())
            file.sections.push_back({"", {}});
        std::string value = trim(t.substr(sep + 1));
        if (syntax.keyFileEscapes)
            value = unescapeKeyFileValue(value);
        file.sections.back().values.emplace_back(trim(t.substr(0, sep)), value);
    }
    return file;
}

std::vector<std::string> lineWords(const std::string &line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == line.size() || line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i];
                }
            }
            if (!closed)
                throw ConfigError("a quote that is not closed");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

std::optional<std::string> readConfigFile(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxConfigBytes)
        throw ConfigError("not a configuration file");
    std::string text;
    switch (core::readWholeFile(path, text)) {
    case core::FileRead::Ok:
        return text;
    case core::FileRead::Missing:
        return std::nullopt;
    case core::FileRead::Failed:
        break;
    }
    throw ConfigError("cannot be read");
}

std::string expandHome(const std::string &path, const std::string &home) {
    if (path == "~")
        return home;
    if (path.starts_with("~/"))
        return core::withSlash(home) + path.substr(2);
    return path;
}

bool isDirectory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isMaildir(const std::string &path) {
    const std::string dir = core::withSlash(path);
    return !path.empty() && isDirectory(dir + "cur") && isDirectory(dir + "new");
}

int portNumber(const std::string &text) {
    int port = 0;
    const std::string t = trim(text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), port);
    if (ec != std::errc() || end != t.data() + t.size() || port < 1 || port > 65535)
        throw ConfigError("not a port number: " + t);
    return port;
}

bool yesValue(const std::string &text) {
    const std::string t = core::lowerAscii(trim(text));
    return t == "yes" || t == "true" || t == "on" || t == "1";
}

} // namespace orv::setup
