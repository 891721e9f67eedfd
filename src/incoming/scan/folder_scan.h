// The folder scan: one pass over the list folder of the mail store, each message read, classified and
// given its after-process action (move, mark read or delete), newest first; the desktop's scan window
// and the command line both drive it.
#pragma once

#include "incoming/classify/classifier.h"
#include "incoming/postings/posting_forwarder.h"
#include "incoming/scan/scan_journal.h"
#include "incoming/scan/sender_retrieval.h"
#include "store/mail_store.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Logs;
class Operator;
class Clock;
class Progress;
} // namespace orv::core

namespace orv::incoming {

// What one pass did: messages per outcome of the classifier ("subscribe", "not-handled", ...), and
// the messages skipped because another program took them away while the pass ran.
struct ScanCounts {
    std::map<std::string, int> outcomes;
    int forwarded = 0, notForwarded = 0; // member postings
    int skipped = 0;
    int alreadyDone = 0;    // acted on by an earlier scan that ended before moving them: only moved now
    bool completed = false; // false: the pass ended early (a missing folder, Cancel)
    bool cancelled = false; // ended by Cancel
};

struct ScanServices {
    core::Settings &settings;
    core::Logs &logs;
    core::Operator &op;
    const core::Clock &clock;
    store::MailStore &store;
    Classifier &classifier;
    // The folder chooser of the options dialog for MoveFolder; nullopt or empty: cancelled.
    std::function<std::optional<std::string>()> chooseMoveFolder{};
    // The scan window's gauge, in percent.
    std::function<void(int)> gauge{};
    // The scan window's current message, once it is read and prefilled.
    std::function<void(const CurrentMessage &)> current{};
    // Messages acted on but not yet after-processed are known again; null: no journal.
    ScanJournal *journal = nullptr;
    // The forwarder of member postings; null: a pass never forwards.
    PostingForwarder *forwarder = nullptr;
    // The progress window of the default-inbox pass; null: none shown.
    core::Progress *progress = nullptr;
    // Just before a batch of the journal commits: the outbox takes the batch's log lines into its
    // transaction. Null: the lines are written as each message is handled.
    std::function<void()> batchCommitting{};
    // The end of a batch of the journal: its changes committed (true) or rolled back (false). Mail
    // that the requests of the batch asked for waits in the outbox until then.
    std::function<void(bool committed)> batchEnded{};
};

class FolderScan {
public:
    explicit FolderScan(ScanServices services) : s_(std::move(services)), retrieval_(s_.settings, s_.op) {}

    // One pass with its duties: classifying list messages (of MailingListFolder), forwarding member
    // postings (of UserSendingFolder when the pass does not classify). Failures of the store other
    // than a missing folder or message throw MailStoreError.
    ScanCounts OpenBtnClick(bool scanListChanges, bool scanUserEmails = false);

    // The default-inbox pass (RetrieveMethod 1): the store's inbox oldest first, only unread messages
    // with AfterProcess MarkRead; reading marks a message read; a message forwarded or handled is
    // deleted (the inbox is never moved out of), or with MarkRead left read. A failure to list the
    // inbox ends the pass. Never throws for the store: its failures are shown and end the pass.
    ScanCounts SMAPIRetrieve(bool scanListChanges, bool scanUserEmails);

    // The scan window's "x": stops the pass at its next cancel check.
    void SpeedButton1Click() { cancelled_ = true; }

    // The consecutive sender-address failures of this pass.
    int senderFailures() const { return retrieval_.failures(); }

private:
    bool findFolder(const std::string &path, std::string &folder, std::string &lastName);
    // The after-process action for the handled messages of a batch, in one request of the store.
    void afterProcess(const std::string &folder, const std::vector<std::string> &ids,
                      const std::string &moveFolder);
    // The posting branch or the classifier for one message; true when it was forwarded or handled.
    // A classified message's changes are made in the journal's batch (begun here); a posting is
    // forwarded outside it, each e-mail recorded as it goes.
    bool handle(CurrentMessage &m, const std::string &key, bool scanListChanges, bool scanUserEmails,
                ScanCounts &counts);
    bool isPosting(const CurrentMessage &m, bool scanUserEmails) const;
    // Commits the journal's batch when one is open and tells the outbox (batchEnded).
    void commitBatch();
    bool forwardPosting(CurrentMessage &m, const std::string &key, ScanCounts &counts);
    // The current message of the bytes, prefilled and shown; key is its journal key. With
    // senderDialog, a sender its method cannot find raises the sender-retrieval error.
    CurrentMessage currentOf(const std::string &bytes, std::string &key, bool senderDialog);

    ScanServices s_;
    SenderRetrieval retrieval_;
    bool cancelled_ = false;
};

// The scan command's first check: the list folder must be named unless the default inbox is read.
bool listFolderChosen(const core::Settings &settings);

} // namespace orv::incoming
