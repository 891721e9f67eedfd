// The scan command of the main window (btngetoutlookClick): its passes over the mail store, each in a
// scan window (ProcessFolder), and the scan timer's rules. The desktop draws the scan window from the
// hooks; the command line runs the same object headless.
#pragma once

#include "incoming/postings/posting_forwarder.h"
#include "incoming/postings/recipient_cache.h"
#include "incoming/scan/folder_scan.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv::core {
class Settings;
}

namespace orv::store {
class MailStore;
class StoreWaiter;
class ThreadedStore;
} // namespace orv::store

namespace orv::app {

class Application;

// The scan window of one pass: the label it shows and its two duties.
struct ScanWindow {
    std::string label;
    bool chkScanListChanges = false, chkScanUserEmails = false;
};

// What a scan did over its passes.
struct ScanResult {
    incoming::ScanCounts counts; // summed over the passes
    bool started = false;        // false: the list folder was not chosen
    bool failed = false;         // a pass could not use the store or a folder
};

// Which passes a scan runs: those the settings ask for, or one of them only.
enum class ScanPasses { Settings, ListOnly, PostingsOnly };

class ScanCommand {
public:
    // The application's list must be open with its entry operations.
    explicit ScanCommand(Application &app);
    ~ScanCommand();

    // The scan: the list pass, then the postings pass, or one pass with both duties when both read
    // the same folder (UserSending decides whether postings are forwarded at all).
    ScanResult btngetoutlookClick(ScanPasses passes = ScanPasses::Settings);

    // One pass in a new scan window; a store failure is shown and marks the counts not completed.
    incoming::ScanCounts ProcessFolder(bool scanListChanges, bool scanUserEmails);

    // The scan window's "x": the pass stops at its next message; a wait for the store in progress
    // (a slow IMAP request) ends at once and its answer is thrown away.
    void SpeedButton1Click();

    // Hooks of the desktop: the scan window shown (with its label) and closed, its gauge, its
    // current message; the folder chooser for a lost MoveFolder; the main window's bracket
    // (newformpreparation) and its information page refresh.
    std::function<void(const ScanWindow &)> windowShown;
    std::function<void()> windowClosed;
    std::function<void(int)> gauge;
    std::function<void(const incoming::CurrentMessage &)> current;
    std::function<std::optional<std::string>()> chooseMoveFolder;
    std::function<void(bool opening)> newformpreparation;
    std::function<void()> UpdateInfoDisplay;
    // The desktop's wait: with one, each pass's store works on a thread of its own while the window
    // keeps running; without, the pass reads the store itself (the command line).
    store::StoreWaiter *storeWaiter = nullptr;
    // Opens the pass's store; unset: the store of the settings.
    std::function<std::unique_ptr<store::MailStore>()> openStore;

    // The recipient cache of member postings, kept for the program's lifetime.
    incoming::RecipientCache &recipientCache() { return cache_; }

private:
    struct Parts;
    Application &app_;
    incoming::RecipientCache cache_;
    std::unique_ptr<Parts> parts_; // classifier, journal, forwarder: made on the first pass
    incoming::FolderScan *running_ = nullptr;
    store::ThreadedStore *threaded_ = nullptr; // the pass's store on its thread, with a waiter
};

// What a scan did, in one line for the status bar and the information page ("Scan complete: 3 messages
// (subscribe 2, not-handled 1)"); empty when the scan did not start.
std::string scanSummary(const ScanResult &result);

// The scan timer's interval in milliseconds: 250 right after start-up with AutoScanStartUp, else
// AutoScanDelayedTime minutes with AutoScanDelayed; nullopt when the timer stays off.
std::optional<int> scanTimerInterval(const core::Settings &settings, bool startUp);

// The scan timer's handler: both timers stop and the scan runs when the main window is the active
// window; otherwise the scan timer is re-armed with its interval unchanged (false).
bool tmrGetEntriesTimer(bool mainWindowActive);

} // namespace orv::app
