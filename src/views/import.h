// Importing addresses: the line loop that feeds lines to the entry operations (also used by manual
// entry, the blocked-list clean-up and re-processing), the multi-column loop with its column
// mapping, and the import dialog's OK.
#pragma once

#include "views/import_mapping.h"
#include "views/import_text.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Progress;
}
namespace orv::listdb {
class EntryOperations;
}

namespace orv::views {

// The arguments of Importfile.
struct ImportOptions {
    bool add = true;          // ADD, else REMOVE
    bool acknowledge = false; // send acknowledgements
    bool showSummary = true;
    std::string reason; // written with each request (its comment)
    std::string delimiter = ",";
    bool split = false; // split each line: address, then group
    std::string defaultGroup;
    bool bounce = false; // process each address as a bounce instead
};

struct ImportResult {
    int processed = 0;      // lines counted
    bool cancelled = false; // Cancel in the progress window
    bool stopped = false;   // No to the per-line error question, or an error outside the loop
    int failed = 0;         // requests that failed in the database (in Errors.txt, not done)
};

// The import dialog's choices when OK is pressed.
struct ImportRequest {
    std::string file;
    bool singleColumn = true;
    std::string group;           // single column: the "Add to Group:" text (may be a list)
    ImportColumnMapping mapping; // multiple columns
};

class Importer {
public:
    Importer(listdb::EntryOperations &ops, core::Progress &progress);

    // Whether the progress window lets pending events run for this line (about one line in 30).
    std::function<bool()> pumpNow;
    // Flushes the database when the import dialog closes.
    std::function<void()> SaveDatabase;
    // A batch of requests is written in one transaction: at most batchSize lines, and batchTime long
    // when another program waits to write.
    int batchSize = 20000;
    std::chrono::milliseconds batchTime{500};

    ImportResult Importfile(const std::vector<std::string> &lines, const ImportOptions &options);
    ImportResult Importfile(ImportLineSource &lines, const ImportOptions &options);
    ImportResult ImportMultiColumnFile(const std::vector<std::string> &lines,
                                       const ImportColumnMapping &mapping, bool acknowledge,
                                       const std::string &reason);
    ImportResult ImportMultiColumnFile(ImportLineSource &lines, const ImportColumnMapping &mapping,
                                       bool acknowledge, const std::string &reason);

    // The import dialog's OK: false when the dialog stays open (group refused or missing).
    bool btnOKClick(ImportRequest &request, ImportResult *result = nullptr);

    listdb::EntryOperations &entryOperations() { return ops_; }

    // "Import of entries from file \"name.csv\"".
    static std::string reasonFor(const std::string &file);

private:
    // The per-line loop both imports share: from line `first`, empty lines skipped, the progress
    // (with Cancel when cancellable), one batch step per line, a failing line asking whether to go
    // on. handleLine returns false for a line that does not count, and names the line's request
    // first, so that a request that fails with an error reaches Errors.txt. False when cancelled or
    // stopped by an error outside a line (no closing message then).
    struct LineRequest {
        bool add = true;
        std::string address, group;
    };
    // addressOf gives the address a line will request (read ahead for the list store's look-ahead).
    bool eachLine(ImportLineSource &lines, size_t first, bool cancellable,
                  const std::function<std::string(size_t, const std::string &)> &progressText,
                  const std::function<std::string(const std::string &)> &addressOf,
                  const std::function<bool(const std::string &, LineRequest &)> &handleLine, ImportResult &r);

    listdb::EntryOperations &ops_;
    core::Progress &progress_;
};

} // namespace orv::views
