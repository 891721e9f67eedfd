// The default-inbox pass of the folder scan, for a mail program whose other folders are out of reach:
// the rules of finding unread messages, reading that marks read, and deleting what was handled.
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/stop_signals.h"
#include "incoming/scan/folder_scan.h"
#include "store/read_ahead.h"

namespace orv::incoming {

namespace {
const char *kInbox = "INBOX";
}

ScanCounts FolderScan::SMAPIRetrieve(bool scanListChanges, bool scanUserEmails) {
    const core::Settings &set = s_.settings;
    ScanCounts counts;
    s_.logs.debug("ProcessOLE", "Commence");
    cancelled_ = false;
    const bool markReadOnly = set.AfterProcess == core::AfterProcessAction::MarkRead;
    struct Close {
        core::Progress *p;
        ~Close() {
            if (p)
                p->hideprogress();
        }
    } close{s_.progress};
    try {
        // The find: the inbox's messages oldest first, unread only when handled ones are marked read.
        std::vector<store::StoreItem> found;
        try {
            for (store::StoreItem &item : s_.store.items(kInbox))
                if (!markReadOnly || item.unread)
                    found.push_back(std::move(item));
        } catch (const store::MailStoreCancelled &) {
            throw;
        } catch (const store::MailStoreError &e) {
            // Any failure of the find ends the pass instead of trying the same find again.
            s_.op.warn(std::string("Mail Store Retrieval Error: ") + e.what());
            return counts;
        }
        core::Logs::RunScope logRun(s_.logs); // log files open for the pass, as in the folder pass
        store::ReadAhead reader(s_.store, kInbox, found, {found.size()});
        int number = 0;
        for (const store::StoreItem &item : found) {
            if (core::stopRequested())
                cancelled_ = true; // SIGTERM or SIGINT: each message before this one is complete
            if (s_.progress) {
                s_.progress->showprogress(true, 0, 0, "Processing Entry number " + std::to_string(number),
                                          true, number % 20 == 0);
                if (s_.progress->CancelledInWindow())
                    cancelled_ = true;
            } else if (number % 20 == 0 && s_.op.pumpEvents()) {
                cancelled_ = true;
            }
            if (cancelled_)
                break;
            ++number;
            std::optional<std::string> bytes = reader.take(item.id);
            if (!bytes) {
                ++counts.skipped; // taken away by another mail program meanwhile
                continue;
            }
            s_.store.markRead(kInbox, item.id); // reading without peeking marks the message read
            std::string key;
            CurrentMessage m = currentOf(*bytes, key, false);
            try {
                const bool done = handle(m, key, scanListChanges, scanUserEmails, counts);
                commitBatch(); // each message's request is committed on its own here
                if (s_.batchEnded && !s_.journal)
                    s_.batchEnded(true);
                if (done && !markReadOnly)
                    s_.store.deleteItem(kInbox, item.id); // no move here: handled messages go
            } catch (const store::MailStoreCancelled &) {
                throw; // committed already: the journal has the message for the next scan
            } catch (const std::exception &e) {
                if (s_.journal && s_.journal->inBatch()) { // the message's changes and lines go
                    s_.journal->rollback();
                    if (s_.batchEnded)
                        s_.batchEnded(false);
                }
                s_.logs.debug("ProcessOLE", std::string("Error processing: ") + e.what());
                if (s_.op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                                     "Error processing the entry, " + m.edtsender +
                                         ".  Do you want to continue processing?") != core::Answer::Yes)
                    cancelled_ = true;
            }
        }
    } catch (const store::MailStoreCancelled &) {
        cancelled_ = true; // the "x" while the store worked: each message before is complete
    } catch (const store::MailStoreError &e) {
        s_.op.warn(std::string("An error was encountered accessing your Mail Software: ") + e.what());
        return counts;
    }
    counts.completed = !cancelled_;
    counts.cancelled = cancelled_;
    s_.logs.debug("ProcessOLE", "End");
    return counts;
}

} // namespace orv::incoming
