// The full-store pass of the folder scan.
#include "incoming/scan/folder_scan.h"

#include "core/clock.h"
#include "core/dates.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/stop_signals.h"
#include "incoming/postings/posting_attachments.h"
#include "store/folder_paths.h"
#include "store/read_ahead.h"

#include <chrono>

namespace orv::incoming {

namespace {
// A batch of the journal ends after this many handled messages or this long.
constexpr size_t kBatchMessages = 2000;
constexpr auto kBatchTime = std::chrono::milliseconds(1000);
} // namespace

bool listFolderChosen(const core::Settings &settings) {
    return settings.RetrieveMethod == core::RetrieveDefaultInbox ||
           !(settings.MailingListFolder.empty() || settings.MailingListFolder == "Default Folder (Inbox)");
}

bool FolderScan::findFolder(const std::string &path, std::string &folder, std::string &lastName) {
    return store::NavigateToOLFolder(s_.store, s_.settings.MailStore.Name, path, lastName, folder, &s_.op);
}

void FolderScan::afterProcess(const std::string &folder, const std::vector<std::string> &ids,
                              const std::string &moveFolder) {
    if (ids.empty())
        return;
    switch (s_.settings.AfterProcess) {
    case core::AfterProcessAction::Move:
        // Errors ignored: the messages stay where they are, as with no move folder at all.
        if (!moveFolder.empty()) {
            try {
                s_.store.moveItems(folder, ids, moveFolder);
            } catch (const store::MailStoreError &e) {
                s_.logs.debug("ProcessOLE", std::string("Move failed: ") + e.what());
            }
        }
        break;
    case core::AfterProcessAction::MarkRead:
        s_.store.markReadItems(folder, ids);
        break;
    case core::AfterProcessAction::Delete:
        s_.store.deleteItems(folder, ids);
        break;
    }
}

CurrentMessage FolderScan::currentOf(const std::string &bytes, std::string &key, bool senderDialog) {
    ListMessage read = readMessage(bytes, s_.settings.SenderAddressMethod);
    if (senderDialog && !retrieval_.resolve(read))
        cancelled_ = true; // "Cancel Processing": this message still gets its turn
    key = s_.journal ? ScanJournal::keyOf(read, bytes) : std::string();
    CurrentMessage m = currentMessageOf(std::move(read), s_.settings);
    if (m.edtdate.empty())
        m.edtdate = core::getdatetimestring(s_.clock);
    s_.logs.debug("ProcessOLE", "Sender is: " + m.edtemail);
    if (s_.current)
        s_.current(m);
    return m;
}

bool FolderScan::forwardPosting(CurrentMessage &m, const std::string &key, ScanCounts &counts) {
    if (s_.journal && !s_.journal->claimPosting(key)) {
        // Another program scanning the same mailbox forwards it right now: the next scan finds its
        // record and only gives the message its after-process action.
        s_.logs.debug("ProcessOLE", "Being forwarded by another program: " + key);
        ++counts.skipped;
        return false;
    }
    if (s_.journal && s_.journal->forwarded(key)) {
        s_.logs.debug("ProcessOLE", "Already forwarded: " + key);
        ++counts.alreadyDone;
        return true;
    }
    bool sent = false;
    try {
        PostingAttachments attachments(m.message.get()); // removed when the forwarding ends
        sent = s_.forwarder->forwardmailmessage(m, attachments.paths(), key);
    } catch (const std::runtime_error &e) {
        s_.logs.debug("ProcessOLE", std::string("Attachments not saved: ") + e.what());
    }
    if (!sent) {
        ++counts.notForwarded;
        return false;
    }
    if (s_.journal) {
        s_.journal->begin(); // committed by the caller before the after-process action
        s_.journal->recordForwarded(key);
    }
    ++counts.forwarded;
    s_.logs.debug("ProcessOLE", "Message Forwarded");
    return true;
}

bool FolderScan::isPosting(const CurrentMessage &m, bool scanUserEmails) const {
    return scanUserEmails && s_.forwarder && !s_.forwarder->forwardingDisabled() &&
           s_.forwarder->IsUserEmail(m);
}

bool FolderScan::handle(CurrentMessage &m, const std::string &key, bool scanListChanges, bool scanUserEmails,
                        ScanCounts &counts) {
    if (isPosting(m, scanUserEmails))
        return forwardPosting(m, key, counts); // a posting whose forwarding failed is not classified
    if (!scanListChanges)
        return false;
    Classification r;
    bool recovered = false;
    if (s_.journal) {
        s_.journal->begin();
        // Outside a batch (never in this pass) carryOut commits on its own: the lines go in first.
        r = s_.journal->carryOut(
            key, [&] { return s_.classifier.processEntry(m); }, recovered,
            s_.journal->inBatch() ? std::function<void()>() : s_.batchCommitting);
    } else {
        r = s_.classifier.processEntry(m);
    }
    if (!s_.batchCommitting)
        s_.logs.flushRun(); // no outbox: the request's lines go out now
    if (recovered) {
        s_.logs.debug("ProcessOLE", "Already processed: " + key);
        ++counts.alreadyDone; // done before: only its after-process action is due
        return true;
    }
    ++counts.outcomes[outcomeName(r.outcome)];
    return r.handled;
}

void FolderScan::commitBatch() {
    if (!s_.journal || !s_.journal->inBatch())
        return;
    if (s_.batchCommitting)
        s_.batchCommitting();
    s_.journal->commit();
    if (s_.batchEnded)
        s_.batchEnded(true);
}

ScanCounts FolderScan::OpenBtnClick(bool scanListChanges, bool scanUserEmails) {
    core::Settings &set = s_.settings;
    ScanCounts counts;
    s_.logs.debug("ProcessOLE", "Commence");
    cancelled_ = false;
    retrieval_.reset();

    const std::string path = scanListChanges ? set.MailingListFolder : set.UserSendingFolder;
    std::string folder, lastName;
    if (!findFolder(path, folder, lastName)) {
        s_.op.messageBox(core::BoxKind::Confirmation, core::Buttons::Ok,
                         "The folder, " + path + ", cannot be found.");
        return counts;
    }
    s_.logs.debug("ProcessOLE", "Navigated to " + lastName);

    std::string moveFolder;
    if (set.AfterProcess == core::AfterProcessAction::Move && !set.MoveFolder.empty()) {
        std::string moveName;
        if (!findFolder(set.MoveFolder, moveFolder, moveName)) {
            if (s_.op.messageBox(
                    core::BoxKind::Confirmation, core::Buttons::YesNo,
                    "ORV was unable to locate the folder you specified to move processed messages "
                    "to, " +
                        set.MoveFolder + ".\n\nDo you want to specify a new folder now?") !=
                core::Answer::Yes)
                return counts;
            std::optional<std::string> chosen = s_.chooseMoveFolder ? s_.chooseMoveFolder() : std::nullopt;
            if (!chosen || chosen->empty())
                return counts;
            set.MoveFolder = *chosen;
            if (!findFolder(set.MoveFolder, moveFolder, moveName))
                return counts;
        }
    }

    if (s_.gauge)
        s_.gauge(0);
    std::vector<store::StoreItem> items = s_.store.items(folder);
    const bool markRead = set.AfterProcess == core::AfterProcessAction::MarkRead;
    size_t total = 0;
    for (const store::StoreItem &item : items)
        total += markRead ? item.unread : 1;
    size_t n = items.size();
    if (set.ChokeDownload > 1 && static_cast<size_t>(set.ChokeDownload) < n)
        n = static_cast<size_t>(set.ChokeDownload);
    s_.logs.debug("ProcessOLE", "Items in Folder: " + std::to_string(n));

    // The log files stay open for the pass. A request's lines go into its batch's transaction through
    // the outbox (batchCommitting) and are written after the commit, so a batch rolled back and done
    // again never repeats them; without an outbox they are written as each message is handled.
    core::Logs::RunScope logRun(s_.logs);

    // With the journal, messages are handled in batches committed together; their after-process
    // actions follow the commit, so a message is never moved before its request stands.
    struct Handled {
        std::string id;
        bool forwarded;
    };
    std::vector<Handled> handled;
    auto batchStart = std::chrono::steady_clock::now();
    auto flush = [&] {
        commitBatch();
        // One request per batch for the store: over IMAP a command per message made the server
        // re-read the folder every time.
        std::vector<std::string> ids;
        ids.reserve(handled.size());
        for (const Handled &h : handled)
            ids.push_back(h.id);
        try {
            afterProcess(folder, ids, moveFolder);
        } catch (const store::MailStoreCancelled &) {
            // The "x" again while the store worked: the journal knows these messages, so the next
            // scan only gives them their after-process action.
            s_.logs.debug("ProcessOLE", "After-process left to the next scan");
        }
        for (const Handled &h : handled)
            if (!h.forwarded)
                s_.logs.debug("ProcessOLE", "Entry Processed");
        handled.clear();
        batchStart = std::chrono::steady_clock::now();
    };
    struct RollBack {
        ScanServices &s;
        ~RollBack() {
            if (s.journal && s.journal->inBatch()) { // an error ended the pass inside a batch
                s.journal->rollback();
                if (s.batchEnded) // the batch's lines go with it
                    s.batchEnded(false);
            }
        }
    } rollBack{s_};

    store::ReadAhead reader(s_.store, folder, items, {n, true, markRead});

    size_t done = 0;
    for (size_t i = n; i >= 1; --i) {
        if (i % 20 == 0 && s_.op.pumpEvents())
            cancelled_ = true;
        if (core::stopRequested())
            cancelled_ = true; // SIGTERM or SIGINT: what is done is committed, sent and moved below
        if (cancelled_)
            break;
        const store::StoreItem &item = items[i - 1];
        if (markRead && !item.unread)
            continue;
        ++done;
        if (s_.gauge && total)
            s_.gauge(static_cast<int>(done * 100 / total));
        std::optional<std::string> bytes;
        try {
            bytes = reader.take(item.id);
        } catch (const store::MailStoreCancelled &) {
            cancelled_ = true; // the "x" while the store read: what was handled is kept and moved
            break;
        }
        if (!bytes) {
            ++counts.skipped; // taken away by another mail program meanwhile
            continue;
        }
        std::string key;
        CurrentMessage m = currentOf(*bytes, key, true);
        const bool posting = isPosting(m, scanUserEmails);
        if (posting)
            flush(); // its e-mails are recorded one by one as they go, outside a batch
        if (handle(m, key, scanListChanges, scanUserEmails, counts))
            handled.push_back({item.id, posting});
        // A forwarded posting is recorded at once: its mail has gone.
        if (!s_.journal || posting || handled.size() >= kBatchMessages ||
            std::chrono::steady_clock::now() - batchStart >= kBatchTime)
            flush();
    }
    flush();
    counts.completed = !cancelled_;
    counts.cancelled = cancelled_;
    s_.logs.debug("ProcessOLE", "End");
    return counts;
}

} // namespace orv::incoming
