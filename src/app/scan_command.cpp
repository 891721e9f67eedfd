// The scan command and its passes, put together from the application's parts.
#include "app/scan_command.h"

#include "app/application.h"
#include "app/classifier_parts.h"
#include "app/outbox_run.h"
#include "listdb/sql.h"
#include "store/threaded_store.h"

#include <utility>
#include <vector>

namespace orv::app {

// Made on the first pass and kept for every later pass of this command, so the journal's time is
// the one taken when it was made.
struct ScanCommand::Parts {
    ClassifierParts classify;
    incoming::ScanJournal journal;
    incoming::PostingForwarder forwarder;

    // *a.entries is dereferenced here, so the list must be open with its entry operations before
    // the first pass.
    Parts(Application &a, incoming::RecipientCache &cache)
        : classify(a, false), journal(a.db.handle(), a.db.folder(), static_cast<std::int64_t>(a.clock.now()),
                                      &a.stats, &a.db.store()),
          forwarder({a.settings, a.logs, a.op, *a.entries, cache,
                     [&a]() -> outgoing::TdmMailSend & { return a.mailSend(); }}) {}
};

ScanCommand::ScanCommand(Application &app) : app_(app), cache_(app.db) {}

ScanCommand::~ScanCommand() = default;

// Both pointers are set only while a pass runs, and the guards in ProcessFolder clear them, so
// outside a pass this does nothing.
void ScanCommand::SpeedButton1Click() {
    if (running_)
        running_->SpeedButton1Click();
    if (threaded_)
        threaded_->abandon();
}

incoming::ScanCounts ScanCommand::ProcessFolder(bool scanListChanges, bool scanUserEmails) {
    core::Settings &set = app_.settings;
    ScanWindow window;
    window.chkScanListChanges = scanListChanges;
    window.chkScanUserEmails = scanUserEmails;
    window.label = set.RetrieveMethod == core::RetrieveDefaultInbox ? "Accessing Mail Store Entries..."
                                                                    : "Accessing E-mail Software...";
    if (windowShown)
        windowShown(window);
    incoming::ScanCounts counts;
    try {
        // The parts are made inside the try, so an SqlError from opening their tables is warned
        // about below like any other pass failure.
        if (!parts_)
            parts_ = std::make_unique<Parts>(app_, cache_);
        // One connection per pass; on its own thread with a waiter, and a new one should the "x" give
        // up a request in progress (the messages handled until then are still moved).
        auto open = [this, &set] { return openStore ? openStore() : store::openMailStore(set); };
        std::unique_ptr<store::MailStore> store;
        // With a waiter, the store runs on its own thread; the raw pointer is kept so the "x" can
        // abandon the request in progress.
        if (storeWaiter) {
            auto threaded = std::make_unique<store::ThreadedStore>(open, *storeWaiter);
            threaded_ = threaded.get();
            store = std::move(threaded);
        } else {
            store = open();
        }
        // forget is declared after store, so it is destroyed first: threaded_ is cleared before
        // the ThreadedStore goes, on a normal exit and on an exception.
        struct Forget {
            store::ThreadedStore *&t;
            ~Forget() { t = nullptr; }
        } forget{threaded_};
        incoming::Classifier &classifier = parts_->classify.classifier();
        incoming::ScanServices services{set, app_.logs, app_.op, app_.clock, *store, classifier};
        services.chooseMoveFolder = chooseMoveFolder;
        services.gauge = gauge;
        services.current = current;
        services.journal = &parts_->journal;
        services.forwarder = &parts_->forwarder;
        services.progress = &app_.progress;
        // Acknowledgements, confirmation e-mails and log lines of a batch's requests are written into
        // the outbox in the batch's transaction and go once it is committed.
        OutboxRun outbox(app_, false);
        outbox.queue(parts_->classify.confirmations());
        parts_->forwarder.setOutbox(&outbox.outbox());
        struct Release {
            incoming::PostingForwarder &f;
            ~Release() { f.setOutbox(nullptr); }
        } release{parts_->forwarder};
        services.batchCommitting = [&outbox] { outbox.beforeCommit(); };
        // A committed batch's lines and mail go out; a rolled-back batch drops the lines it had
        // collected.
        services.batchEnded = [&outbox](bool committed) {
            if (committed)
                outbox.afterCommit();
            else
                outbox.rolledBack();
        };
        incoming::FolderScan pass(services);
        running_ = &pass;
        struct Done {
            incoming::FolderScan *&r;
            ~Done() { r = nullptr; }
        } done{running_};
        if (set.RetrieveMethod == core::RetrieveDefaultInbox) {
            app_.logs.debug("ProcessOLE", "SMAPIRetrieve");
            counts = pass.SMAPIRetrieve(scanListChanges, scanUserEmails);
        } else {
            counts = pass.OpenBtnClick(scanListChanges, scanUserEmails);
        }
    } catch (const store::MailStoreCancelled &) {
        counts.completed = false; // the "x" while the store was opened or listed
        counts.cancelled = true;
    } catch (const store::MailStoreError &e) {
        app_.op.warn(std::string("An error was encountered accessing your Mail Software: ") + e.what());
        counts.completed = false;
    } catch (const listdb::SqlError &e) {
        app_.op.warn(std::string("An error was encountered accessing your Mail Software: ") + e.what());
        counts.completed = false;
    }
    if (windowClosed)
        windowClosed();
    // The database is saved after every pass, even a failed one; a failure to save is warned about
    // and does not throw.
    try {
        app_.saveDatabase();
    } catch (const std::exception &e) {
        app_.op.warn(std::string("The list database could not be saved: ") + e.what());
    }
    return counts;
}

namespace {
// completed is not summed here; the caller sets it from the failed flag and cancelled.
void add(incoming::ScanCounts &sum, const incoming::ScanCounts &c) {
    for (const auto &[k, v] : c.outcomes)
        sum.outcomes[k] += v;
    sum.forwarded += c.forwarded;
    sum.notForwarded += c.notForwarded;
    sum.skipped += c.skipped;
    sum.alreadyDone += c.alreadyDone;
    sum.cancelled = sum.cancelled || c.cancelled;
}
} // namespace

// Bracket calls newformpreparation(false) on every exit, including the early return when no list
// folder is chosen; that return also skips UpdateInfoDisplay.
ScanResult ScanCommand::btngetoutlookClick(ScanPasses passes) {
    core::Settings &set = app_.settings;
    ScanResult result;
    app_.logs.debug("GetOutlookClick", "Commence");
    if (newformpreparation)
        newformpreparation(true);
    struct Bracket {
        ScanCommand &c;
        ~Bracket() {
            c.app_.logs.debug("GetOutlookClick", "newformpreparation(false)");
            if (c.newformpreparation)
                c.newformpreparation(false);
        }
    };
    {
        Bracket bracket{*this};
        if (!incoming::listFolderChosen(set)) {
            app_.op.inform("You have not specified the mailing list folder that you wish to scan under "
                           "View|Options, Scanning.");
            return result;
        }
        result.started = true;
        app_.logs.debug("GetOutlookClick", "ProcessFolder");
        auto run = [&](bool list, bool users) {
            incoming::ScanCounts c = ProcessFolder(list, users);
            add(result.counts, c);
            if (!c.completed && !c.cancelled)
                result.failed = true;
        };
        // Example: with UserSending on, UserSendingFolder "Posts" and MailingListFolder "List"
        // under Settings, oneFolder is false and postingsDue is true, so the list pass runs and
        // then the postings pass, each saving the database. With both folders equal, one pass
        // takes both.
        const bool postingsDue = set.UserSending && (!set.UserSendingFolder.empty() ||
                                                     set.RetrieveMethod == core::RetrieveDefaultInbox);
        const bool oneFolder = set.UserSending && set.MailingListFolder == set.UserSendingFolder;
        if (passes == ScanPasses::PostingsOnly) {
            if (postingsDue || oneFolder)
                run(false, true);
        } else if (oneFolder && passes == ScanPasses::Settings) {
            run(true, true);
        } else {
            run(true, false);
            if (postingsDue && passes == ScanPasses::Settings)
                run(false, true);
        }
        result.counts.completed = !result.failed && !result.counts.cancelled;
    }
    if (UpdateInfoDisplay)
        UpdateInfoDisplay();
    app_.logs.debug("GetOutlookClick", "End");
    return result;
}

// Zero counts are left out, and the total is the sum of what is listed. For example, outcomes
// {added 2} with forwarded 1 gives "Scan complete: 3 messages (added 2, forwarded 1)". A cancelled
// scan's prefix wins over a failed one.
std::string scanSummary(const ScanResult &r) {
    if (!r.started)
        return {};
    const incoming::ScanCounts &c = r.counts;
    std::vector<std::pair<std::string, int>> parts;
    for (const auto &[name, n] : c.outcomes)
        if (n)
            parts.emplace_back(name, n);
    for (const auto &[name, n] : {std::pair<const char *, int>{"forwarded", c.forwarded},
                                  {"not-forwarded", c.notForwarded},
                                  {"already-done", c.alreadyDone},
                                  {"skipped", c.skipped}})
        if (n)
            parts.emplace_back(name, n);
    int total = 0;
    std::string detail;
    for (const auto &[name, n] : parts) {
        total += n;
        detail += (detail.empty() ? "" : ", ") + name + " " + std::to_string(n);
    }
    std::string text = c.cancelled ? "Scan stopped: " : r.failed ? "Scan ended early: " : "Scan complete: ";
    text += std::to_string(total) + (total == 1 ? " message" : " messages");
    return detail.empty() ? text : text + " (" + detail + ")";
}

// The interval is in milliseconds: 250 at start-up with AutoScanStartUp, else AutoScanDelayedTime
// minutes, so 5 gives 300000. A start-up without AutoScanStartUp falls through to the delayed
// setting.
std::optional<int> scanTimerInterval(const core::Settings &settings, bool startUp) {
    if (startUp && settings.AutoScanStartUp)
        return 250;
    if (settings.AutoScanDelayed)
        return settings.AutoScanDelayedTime * 60000;
    return std::nullopt;
}

// The timer's scan goes ahead exactly when the main window is active.
bool tmrGetEntriesTimer(bool mainWindowActive) {
    return mainWindowActive;
}

} // namespace orv::app
