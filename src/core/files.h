// Path and file helpers shared by every subsystem.
#pragma once

#include <string>
#include <vector>

namespace orv::core {

class Operator;

// Appends one line and "\n" to a text file, creating it when missing; Restart starts the file afresh.
// Returns false on any failure, without a message.
bool AppendLine(const std::string &file, const std::string &line, bool restart = false);

// Trimmed; with addSlash a "/" is added unless empty or already ending in "/" or "\"; without, one
// trailing "/" or "\" is removed (the root "/" stays).
std::string fixpath(const std::string &path, bool addSlash);
// Trimmed, with a "/" added unless empty or already ending in "/" or "\".
std::string WithTrailingBackslash(const std::string &path);

// Whether the folder exists (never throws).
bool FolderExists(const std::string &path);

// The path of the file in the folder whose name equals name ignoring letter case (the exact name is
// preferred); empty when there is none. Folders copied from a case-blind file system keep working.
std::string findFileIgnoringCase(const std::string &folder, const std::string &name);
// As findFileIgnoringCase, but folder + name when there is none yet: the path to read or write.
std::string fileInFolder(const std::string &folder, const std::string &name);

// Creates the folder with all missing parents. An existing folder is simply accepted; the root and
// an empty path are never created. With ask the operator confirms first; with showError a failure
// is shown as a warning. Returns whether the folder is there.
bool ForceFolder(const std::string &path, bool ask, bool showError, Operator &op);

// The file itself when it does not exist; else folder + base name + separator ("_" when empty) +
// 2, 3, ... + extension, the first that does not exist; empty when every number is taken.
std::string UniqueFileName(const std::string &file, const std::string &separator = "_");

// The system's temporary folder with a trailing "/".
std::string TempFolder();
// The temporary folder + the file's name, made unique with "_".
std::string TempFileFor(const std::string &file);

// The name without folder and extension.
std::string FileBaseName(const std::string &file);
// The extension with its dot ("" when none).
std::string FileExtension(const std::string &file);
// Whether the file's extension equals the given one (with or without its dot), letter case ignored.
bool HasExtension(const std::string &file, const std::string &extension);
// Whether the file matches masks such as "*.txt;*.csv" ("*.*" matches everything); a file without
// extension counts as ".aaa".
bool MatchesExtensions(const std::string &file, const std::string &masks);

// The files of the folder that match the masks, sorted by name: as full paths (withFolder), as base
// names (withoutExtension) or as names. A missing folder is told to the operator and gives false.
bool ListFolderFiles(Operator &op, const std::string &folder, const std::string &masks, bool withFolder,
                     bool withoutExtension, std::vector<std::string> &names);

} // namespace orv::core
