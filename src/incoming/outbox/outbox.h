// The outbox: mail that a request asks for (an acknowledgement, a confirmation e-mail) and the
// request's log lines are written into the list database in the same transaction as the request,
// and sent or written after the commit; what a killed run left is sent by the next run. It also
// keeps, per member posting, the recipients who have it and the tries made, so a retry sends only
// to the others. A table file of the database folder (mailout.DAT), attached beside the list.
#pragma once

#include "core/logs.h"
#include "listdb/sql.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct sqlite3 sqlite3;

namespace orv::incoming {

enum class OutboxKind { Acknowledgement = 1, Confirmation = 2 };

// One e-mail waiting, with the change-log lines of its success and of its failure.
struct OutboxMail {
    OutboxKind kind = OutboxKind::Acknowledgement;
    std::string to, from, replyTo, subject, body;
    int method = -1;
    std::string sentLine, failedLine;
    // Until when (seconds since 1970) a failed send is tried again by later runs (a confirmation
    // e-mail, until its token expires); 0: a failure is final (an acknowledgement).
    std::int64_t retryUntil = 0;
};

class Outbox {
public:
    // Attaches mailout.DAT of the database folder (made when missing). now: seconds since 1970.
    Outbox(sqlite3 *db, std::string folder, std::function<std::int64_t()> now);
    ~Outbox();
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    // Written in the caller's transaction: it goes when the request commits, or not at all.
    void add(const OutboxMail &mail);
    // In the transaction of a batch of requests, just before it commits: the lines it collected
    // (Logs::takeRunBlocks), each with its file's size now; and the rows of what went since the last
    // commit are taken out (so sending costs no commit of its own). rolledBack: that transaction
    // was rolled back.
    void addBlocks(const std::vector<core::Logs::Block> &blocks);
    void rolledBack();

    // Writes the waiting lines, then sends the waiting e-mails oldest first, each logged and marked
    // done once it went (a line in .orvantis-outbox, which a killed program's page cache keeps; the
    // row goes with the next batch's commit, or settle). A refused e-mail is logged (once) and marked
    // too, unless it may be tried again (retryUntil); such e-mails are tried only with retryFailed
    // (once per run, not per batch). Runs outside any transaction, under the lock of
    // .orvantis-outbox, so two programs never send the same e-mail. Throws SqlError when the table
    // cannot be used.
    struct Flushed {
        int sent = 0, failed = 0;
    };
    using Send = std::function<bool(const OutboxMail &)>;
    Flushed flush(core::Logs &logs, const Send &send, bool retryFailed = false);
    // Takes the rows of what went out of the table now (one commit): at the end of a run.
    void settle();
    // E-mails waiting.
    int waiting();

    // Member postings, by the scan journal's key of the posting message.
    std::set<std::string> recipientsHaving(const std::string &posting);
    void recordHaving(const std::string &posting, const std::vector<std::string> &recipients);
    int tries(const std::string &posting);
    int addTry(const std::string &posting); // the count after this try
    void forget(const std::string &posting);

private:
    void deleteRows(const std::set<std::int64_t> &ids);
    sqlite3 *db_;
    std::string folder_;
    std::function<std::int64_t()> now_;
    std::optional<listdb::Statement> insert_;
    std::set<std::int64_t> finished_;    // marked done, rows not yet taken out by a commit
    std::vector<std::int64_t> deleting_; // taken out in the open transaction
};

} // namespace orv::incoming
