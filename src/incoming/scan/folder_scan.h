// The folder scan: one pass over the list folder of the mail store, each message read, classified and
// given its after-process action (move, mark read or delete), newest first; the desktop's scan window
// and the command line both drive it.
#pragma once

#include "incoming/classify/classifier.h"
#include "incoming/scan/scan_journal.h"
#include "incoming/store/mail_store.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orv::core {
class Settings;
class Logs;
class Operator;
class Clock;
} // namespace orv::core

namespace orv::incoming {

// What one pass did: messages per outcome of the classifier ("subscribe", "not-handled", ...), and
// the messages skipped because another program took them away while the pass ran.
struct ScanCounts {
    std::map<std::string, int> outcomes;
    int skipped = 0;
    bool completed = false; // false: the pass ended early (a missing folder, Cancel)
    bool cancelled = false; // ended by Cancel
};

struct ScanServices {
    core::Settings &settings;
    core::Logs &logs;
    core::Operator &op;
    const core::Clock &clock;
    MailStore &store;
    Classifier &classifier;
    // The folder chooser of the options dialog for MoveFolder; nullopt or empty: cancelled.
    std::function<std::optional<std::string>()> chooseMoveFolder{};
    // The scan window's gauge, in percent.
    std::function<void(int)> gauge{};
    // The scan window's current message, once it is read and prefilled.
    std::function<void(const CurrentMessage &)> current{};
    // Messages acted on but not yet after-processed are known again; null: no journal.
    ScanJournal *journal = nullptr;
};

class FolderScan {
public:
    explicit FolderScan(ScanServices services) : s_(std::move(services)) {}

    // One pass (the list duty; member postings come with their forwarder). Failures of the store
    // other than a missing folder or message throw MailStoreError.
    ScanCounts OpenBtnClick(bool scanListChanges);

    // The scan window's "x": stops the pass at its next cancel check.
    void SpeedButton1Click() { cancelled_ = true; }

private:
    bool findFolder(const std::string &path, std::string &folder, std::string &lastName);
    void afterProcess(const std::string &folder, const std::string &id, const std::string &moveFolder);

    ScanServices s_;
    bool cancelled_ = false;
};

// The scan command's first check: the list folder must be named unless the default inbox is read.
bool listFolderChosen(const core::Settings &settings);

} // namespace orv::incoming
