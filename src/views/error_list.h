// The logs viewer's error list (Errors.txt): shown sorted without duplicates, live while open, lines
// cleared, and a line re-processed by its MODIFY / ADD / REMOVE form through the entry operations.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orv::core {
class Logs;
}
namespace orv::listdb {
class EntryOperations;
class ListStore;
} // namespace orv::listdb

namespace orv::views {

class ErrorList {
public:
    explicit ErrorList(listdb::EntryOperations &ops);
    ~ErrorList();

    std::vector<std::string> lines; // sorted, letter case ignored, each once

    // Reads Errors.txt and takes the error-list lines written while the list is open.
    void open();
    // Writes the list back to Errors.txt (replacing it) and hands the error lines back to the file.
    // False when the file could not be written.
    bool close();
    // Reads Errors.txt into the list.
    void load();
    // Rewrites Errors.txt under the lock of the database folder (or the error list a list on a server
    // keeps, under its lock), keeping the lines other programs added since it was read (they join
    // the list) and leaving out lines another program removed.
    bool save();
    // A new error line: into its sorted place unless present.
    void add(const std::string &line);

    // Deletes the selected lines; returns the line to select then (the position of the last deleted
    // one, or the last line), -1 when the list is empty or nothing was selected.
    int clearEntries(std::vector<int> selected);
    // "Clear All Entries" after its question; false when declined.
    bool clearAll();

    // Re-processes the line at the position; returns the line to select afterwards (-1 when none).
    // MODIFY goes to the change-of-address prompt and the line goes on success; ADD and REMOVE go
    // through the "Reprocess Entry" dialog and the line goes on its OK. ignoreAllRules presets the
    // dialog's box.
    int ReprocessErroneousEntry(int position, bool ignoreAllRules = false);

    std::string file() const;

private:
    // The list's store when it keeps the error list itself (a list on a server), else nullptr.
    listdb::ListStore *keeper() const;
    // This list merged with the lines kept now (`kept`); becomes the list as last read or written.
    const std::vector<std::string> &mergedWith(const std::vector<std::string> &kept);

    listdb::EntryOperations &ops_;
    bool open_ = false;
    std::map<std::string, int> loaded_; // the file's lines as last read or written (lower case, counts)
};

} // namespace orv::views
