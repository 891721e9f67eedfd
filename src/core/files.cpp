// Path and file helpers shared by every subsystem.
#include "core/files.h"

#include "core/operator.h"
#include "core/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orv::core {

namespace {
// True for a path ending in either separator, so input such as "C:\data\" counts as already ending
// in a slash; an empty string is false.
bool endsWithSlash(const std::string &p) {
    return !p.empty() && (p.back() == '/' || p.back() == '\\');
}

// Splits only on "/", so a backslash stays part of the name; with no slash the whole string is the
// name.
std::string fileName(const std::string &file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Keeps the slash, so "/a/b/c.txt" gives "/a/b/" and a name can be appended straight onto it; no
// slash gives "".
std::string folderOf(const std::string &file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool pathExists(const std::string &p) {
    std::error_code ec;
    // The link itself is checked, so a dangling symbolic link counts as present; a path that
    // cannot be checked counts as absent.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool isRoot(const std::string &p) {
    // Only slashes and backslashes, such as "/" or "//", make a root.
    return !p.empty() && p.find_first_not_of("/\\") == std::string::npos;
}
} // namespace

bool AppendLine(const std::string &file, const std::string &line, bool restart) {
    std::FILE *f = std::fopen(file.c_str(), restart ? "wb" : "ab");
    if (!f)
        return false;
    // Both the text and the newline must be written in full; fclose runs even after a failed
    // write, so the handle is released, and a failing close also gives false.
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

std::string fixpath(const std::string &path, bool addSlash) {
    std::string p = trim(path);
    if (p.empty())
        return p;
    if (addSlash) {
        if (!endsWithSlash(p))
            p += '/';
    } else if (endsWithSlash(p) && p != "/") {
        p.pop_back();
    }
    return p;
}

std::string WithTrailingBackslash(const std::string &path) {
    return fixpath(path, true);
}

std::string findFileIgnoringCase(const std::string &folder, const std::string &name) {
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::error_code ec;
    if (fs::is_regular_file(dir + name, ec))
        return dir + name;
    const std::string want = lowerAscii(name);
    // An empty folder is scanned as "." but the result gets no prefix; a read error ends the scan
    // with "". When several names differ only in case, the one met first in directory order wins.
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (lowerAscii(n) == want && it->is_regular_file(ec))
            return dir + n;
    }
    return {};
}

std::string fileInFolder(const std::string &folder, const std::string &name) {
    std::string found = findFileIgnoringCase(folder, name);
    if (!found.empty())
        return found;
    return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
}

bool FolderExists(const std::string &path) {
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool ForceFolder(const std::string &path, bool ask, bool showError, Operator &op) {
    std::string p = trim(path);
    if (p.empty() || isRoot(p))
        return false;
    if (FolderExists(p))
        return true;
    if (ask &&
        op.messageBox(BoxKind::Information, Buttons::OkCancel,
                      "The folder, " + path + " does not exist.  Would you like to create it?") != Answer::Ok)
        return false;
    std::string error;
    std::error_code ec;
    fs::create_directories(p, ec);
    // The second check catches a call that reports no error yet leaves no folder at the path.
    if (ec)
        error = "Cannot force directory creation";
    else if (!FolderExists(p))
        error = "Directory not created";
    if (error.empty())
        return true;
    if (showError)
        op.warn("An error was encountered while creating the folder, " + path);
    return false;
}

std::string UniqueFileName(const std::string &file, const std::string &separator) {
    if (!pathExists(file))
        return file;
    const std::string sep = separator.empty() ? "_" : separator;
    // "/a/report.txt" gives the stem "/a/report_" and the extension ".txt", tried as
    // "/a/report_2.txt", "/a/report_3.txt" and so on; a leading-dot name such as ".cfg" has no
    // extension and gives ".cfg_2".
    const std::string stem = folderOf(file) + FileBaseName(file) + sep;
    const std::string ext = FileExtension(file);
    // Numbering starts at 2 because the unnumbered name is already taken; once the bound is
    // passed, "" is returned.
    for (long n = 2; n <= 20000000; ++n) {
        std::string candidate = stem + std::to_string(n) + ext;
        if (!pathExists(candidate))
            return candidate;
    }
    return {};
}

std::string TempFolder() {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    if (ec)
        return "/tmp/";
    return WithTrailingBackslash(t.string());
}

std::string TempFileFor(const std::string &file) {
    return UniqueFileName(TempFolder() + fileName(file), "_");
}

std::string FileExtension(const std::string &file) {
    std::string name = fileName(file);
    size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension, so ".profile" has none; only the
    // last dot counts, so "a.tar.gz" gives ".gz".
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot);
}

std::string FileBaseName(const std::string &file) {
    std::string name = fileName(file);
    return name.substr(0, name.size() - FileExtension(name).size());
}

bool HasExtension(const std::string &file, const std::string &extension) {
    std::string want = extension;
    // "txt" and ".txt" are treated alike; an empty extension matches only a file without one.
    if (!want.empty() && want.front() != '.')
        want.insert(want.begin(), '.');
    return sameText(FileExtension(file), want);
}

bool MatchesExtensions(const std::string &file, const std::string &masks) {
    // Only the whole mask string "*.*" matches everything; inside a longer list it has no special
    // meaning.
    if (masks == "*.*" || masks == "*.*;")
        return true;
    std::string ext = FileExtension(file);
    if (ext.empty())
        ext = ".aaa";
    // Both sides end with ";", so only whole extensions match, letter case ignored: "*.txt;*.csv"
    // becomes "*.txt;*.csv;", where ".TXT;" is found and ".tx;" is not.
    return findNoCase(masks + ";", ext + ";") != std::string::npos;
}

bool ListFolderFiles(Operator &op, const std::string &folder, const std::string &masks, bool withFolder,
                     bool withoutExtension, std::vector<std::string> &names) {
    names.clear();
    if (!FolderExists(folder)) {
        op.inform("Unable to change to the directory, " + folder + ".");
        return false;
    }
    std::vector<std::string> found;
    std::error_code ec;
    // A read error stops the listing, yet the files found so far are still returned with true.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        // Entries whose type cannot be read are skipped like folders.
        if (!it->is_regular_file(fec))
            continue;
        std::string name = it->path().filename().string();
        if (MatchesExtensions(name, masks))
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    const std::string base = WithTrailingBackslash(folder);
    for (const auto &name : found)
        names.push_back(withFolder ? base + name : withoutExtension ? FileBaseName(name) : name);
    return true;
}

} // namespace orv::core
