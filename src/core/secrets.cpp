// The owner-only secrets file. Values are escaped so that any text (line breaks too) survives a line.
#include "core/secrets.h"

#include "core/settings_files.h"

#include <cctype>
#include <sys/stat.h>

namespace orv::core {

namespace {
const char *kSection = "Secrets";

std::string escape(const std::string &v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20) {
            const char *hex = "0123456789abcdef";
            out += "\\x";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else
            out += c;
    }
    // Blanks at the ends would be dropped by the INI reader: keep them as escapes.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    if (!out.empty() && out.back() == ' ')
        out.replace(out.size() - 1, 1, "\\s");
    return out;
}

std::string unescape(const std::string &v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            if (n == 'x' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
                out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
                i += 2;
                continue;
            }
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}
} // namespace

std::optional<std::string> FileSecretStore::get(const std::string &name) {
    IniFile ini;
    if (ini.load(path_) == FileRead::Failed)
        throw SecretStoreError("cannot read " + path_);
    auto v = ini.get(kSection, name);
    if (!v || v->empty())
        return std::nullopt;
    return unescape(*v);
}

bool FileSecretStore::put(const std::string &name, const std::string &value) {
    IniFile ini;
    FileRead r = ini.load(path_);
    if (r == FileRead::Failed)
        return false;
    auto old = ini.get(kSection, name);
    if (value.empty()) {
        if (!old)
            return true; // nothing kept, nothing to forget: no file is created for it
        ini.remove(kSection, name);
    } else {
        if (old && unescape(*old) == value) {
            // Unchanged; still tighten a file whose mode was loosened by hand.
            struct stat st {};
            if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 077) == 0)
                return true;
        }
        ini.set(kSection, name, escape(value));
    }
    return ini.save(path_, 0600);
}

} // namespace orv::core
