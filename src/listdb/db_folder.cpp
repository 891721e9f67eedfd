// Resolution of the stored database folder and the "holds a database" test.
#include "listdb/db_folder.h"

#include "core/app_paths.h"
#include "core/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::listdb {

namespace {
std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace

std::string ResolveDBFolder(const std::string &stored, const std::string &appPath, bool UseInstallFallback) {
    std::string text = trim(stored);
    if (!text.empty() && text.back() != '/' && text.back() != '\\')
        text += '/';
    std::string base = withSlash(appPath);
    if (UseInstallFallback && core::lowerAscii(base).find("/desktop/") != std::string::npos)
        base = core::kInstallFolder;
    // The home's own forms, in both separators ("\" and "\DB" are the older stored forms).
    if (text == "%/" || text == "%\\" || text == "\\")
        return base;
    if (text.empty() || text == "%/DB/" || text == "%\\DB\\" || text == "%/DB\\" || text == "%\\DB/" ||
        text == "\\DB\\" || text == "\\DB/")
        return base + "DB/";
    if (text.back() == '\\')
        text.back() = '/';
    return text;
}

std::string findTableFile(const std::string &folder, const std::string &name) {
    std::string path = findFileIgnoringCase(folder, name);
    std::error_code ec;
    if (!path.empty() && std::filesystem::file_size(path, ec) == 0 && !ec)
        return {};
    return path;
}

bool databaseexistsindirectory(const std::string &folder) {
    return !folder.empty() && !findTableFile(folder, "mailist.DAT").empty();
}

} // namespace orv::listdb
