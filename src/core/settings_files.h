// Reading and writing the settings' plain files: whole text files written atomically, line-list files
// and a small INI file model that keeps unknown keys, comments and order when it is rewritten.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orv::core {

enum class FileRead { Ok, Missing, Failed };

// The whole file; Missing when it does not exist, Failed when it exists but cannot be read.
FileRead readWholeFile(const std::string &path, std::string &content);
// Writes through a temporary file beside it and a rename, so a failed write leaves the old file whole.
// mode is applied to the new file (e.g. 0600); false on any failure.
bool writeFileAtomically(const std::string &path, const std::string &content, mode_t mode = 0644);

// The lines of a text, accepting "\n" and "\r\n"; a last line end does not start an empty item.
std::vector<std::string> splitLines(const std::string &text);
FileRead readLineList(const std::string &path, std::vector<std::string> &lines);
// One item a line, each ended by "\n".
bool writeLineList(const std::string &path, const std::vector<std::string> &lines);

// Sorts like the options dialog's list boxes: letter case ignored, hyphens and apostrophes ignored
// at first (so "Nondeliverable" and "Non-deliverable" sit together), ties broken by the full text.
void sortListItems(std::vector<std::string> &items);
bool listItemLess(const std::string &a, const std::string &b);

// An INI file: "[Section]" lines and "Key=Value" lines; names compare ignoring ASCII letter case,
// blanks around keys and values are dropped on reading. Other lines are kept as they are.
class IniFile {
public:
    // Missing file: an empty INI (result Missing). Failed: the file exists but cannot be read.
    FileRead load(const std::string &path);
    bool save(const std::string &path, mode_t mode = 0644) const;

    std::optional<std::string> get(const std::string &section, const std::string &key) const;
    void set(const std::string &section, const std::string &key, const std::string &value);
    void remove(const std::string &section, const std::string &key);
    std::string text() const;

private:
    struct Line {
        std::string key, value, raw; // raw: a line that is not a key (comment, blank)
        bool isKey = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    Section *findSection(const std::string &name);
    const Section *findSection(const std::string &name) const;
    std::vector<Line> preamble_;
    std::vector<Section> sections_;
};

} // namespace orv::core
