// The logs viewer's file pages: the removal record files (Removed.txt, Bounced.txt) with their
// switching, saving and re-processing, and the process log (log.txt) shown, saved and cleared.
#pragma once

#include "views/import.h"

#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core

namespace orv::views {

// Choices of the Removals page.
enum RemovalChoice : int { RemovedByUnsubscribe = 0, RemovedForBounces = 1 };
const char *removalChoiceText(int choice);
const char *removalFile(int choice); // "Removed.txt", "Bounced.txt"

class RemovalLists {
public:
    RemovalLists(std::string databaseFolder, core::Operator &op);

    std::vector<std::string> lines; // the shown list
    std::optional<int> choice;      // the list loaded, none at first

    // A change of choice: the shown list is written to the previous choice's file, then the new
    // one is read. False after a read or write error message.
    bool cmbRemovalsChange(int newChoice);
    // Leaving the page: the shown list to its file. False after the error message.
    bool hide();
    // "Reprocess Removal": after the question, every shown address is removed again through the
    // import's line loop (no acknowledgement, no summary). nullopt when declined.
    std::optional<ImportResult> reprocess(Importer &importer);

    std::string path(int choice) const;

private:
    std::string folder_;
    core::Operator &op_;
};

// The Process Log page.
class ProcessLog {
public:
    ProcessLog(std::string databaseFolder, core::Settings &settings, core::Operator &op);

    std::string text;     // the editor
    bool changed = false; // the operator edited the text

    // Showing the page: the question when logging is off, then log.txt read (a read error gives
    // the warning). Returns whether the text was read.
    bool show();
    // log.txt into the text without any question; false after the read warning.
    bool read();
    // Leaving the page: the edited text back to log.txt while logging is on.
    bool hide();
    // "Clear All Entries" on this page: the question, then the text emptied and log.txt deleted.
    bool clearAll();
    // The last n lines (all when n is 0).
    std::string tail(int n) const;

    std::string path() const;

private:
    std::string folder_;
    core::Settings &settings_;
    core::Operator &op_;
};

// "Save to File...": the text written to the file; "Save Error!" on failure.
bool saveTextToFile(core::Operator &op, const std::string &file, const std::string &text);

} // namespace orv::views
