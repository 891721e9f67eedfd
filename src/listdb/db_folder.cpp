// Resolution of the stored database folder, the "holds a database" test and DBInfo.ddt.
#include "listdb/db_folder.h"

#include "core/app_paths.h"
#include "core/settings_files.h"
#include "core/settings_keys.h"
#include "core/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::listdb {

namespace {
// Strips ASCII whitespace from both ends; an all-blank string gives "".
std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

// For example, " %\DB " trims to "%\DB", gains a "/" to become "%\DB/", matches a DB form and
// returns base + "DB/". A path keeps its own separators except the last one.
std::string ResolveDBFolder(const std::string &stored, const std::string &appPath, bool UseInstallFallback) {
    std::string text = trim(stored);
    if (!text.empty() && text.back() != '/' && text.back() != '\\')
        text += '/';
    std::string base = withSlash(appPath);
    // The lower-cased copy makes the "/desktop/" match ignore letter case; only the comparison
    // uses it.
    if (UseInstallFallback && core::lowerAscii(base).find("/desktop/") != std::string::npos)
        base = core::kInstallFolder;
    // The home's own forms, in both separators ("\" and "\DB" are the older stored forms).
    if (text == "%/" || text == "%\\" || text == "\\")
        return base;
    if (text.empty() || text == "%/DB/" || text == "%\\DB\\" || text == "%/DB\\" || text == "%\\DB/" ||
        text == "\\DB\\" || text == "\\DB/")
        return base + "DB/";
    // Only the final separator becomes "/"; any inner backslashes stay.
    if (text.back() == '\\')
        text.back() = '/';
    return text;
}

std::string findTableFile(const std::string &folder, const std::string &name) {
    std::string path = findFileIgnoringCase(folder, name);
    std::error_code ec;
    // If the size cannot be read, ec is set and the file still counts as present; only a readable
    // size of zero hides it.
    if (!path.empty() && std::filesystem::file_size(path, ec) == 0 && !ec)
        return {};
    return path;
}

bool databaseexistsindirectory(const std::string &folder) {
    return !folder.empty() && !findTableFile(folder, "mailist.DAT").empty();
}

DBInfo ReadDBInfo(const std::string &databaseFolder) {
    DBInfo info;
    core::IniFile ini;
    // Any outcome but Ok, such as a missing file, returns the defaults.
    if (ini.load(core::fileInFolder(databaseFolder, "DBInfo.ddt")) != core::FileRead::Ok)
        return info;
    // A value that does not parse as an integer leaves the default of 0.
    if (auto v = ini.get("Information", "Records"); v && core::parseInteger(*v))
        info.Records = static_cast<int>(*core::parseInteger(*v));
    if (auto v = ini.get("Information", "DatabaseName"))
        info.DatabaseName = *v;
    if (auto v = ini.get("Information", "Groups"); v && core::parseInteger(*v))
        info.Groups = static_cast<int>(*core::parseInteger(*v));
    return info;
}

bool WriteDBInfo(const std::string &databaseFolder, const DBInfo &info) {
    core::IniFile ini;
    const std::string path = core::fileInFolder(databaseFolder, "DBInfo.ddt");
    // Only a failed read stops the write; a missing file goes on to be written with the three
    // keys.
    if (ini.load(path) == core::FileRead::Failed)
        return false;
    ini.set("Information", "Records", std::to_string(info.Records));
    ini.set("Information", "DatabaseName", info.DatabaseName);
    ini.set("Information", "Groups", std::to_string(info.Groups));
    return ini.save(path);
}

} // namespace orv::listdb
