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
    // The lines a batch of requests collected (Logs::takeRunBlocks), each with its file's size now.
    void addBlocks(const std::vector<core::Logs::Block> &blocks);

    // Writes the waiting lines, then sends the waiting e-mails oldest first, each logged and marked
    // done once it went (a line in .orvantis-outbox; the table is committed once per flush). A refused e-mail
    // is logged (once) and taken out too, unless it may be tried again (retryUntil); such e-mails are tried
    // only with retryFailed (once per run, not per batch). Runs outside any transaction, under a lock of the
    // database folder, so two programs never send the same e-mail. Throws SqlError when the table cannot be
    // used.
    struct Flushed {
        int sent = 0, failed = 0;
    };
    using Send = std::function<bool(const OutboxMail &)>;
    Flushed flush(core::Logs &logs, const Send &send, bool retryFailed = false);
    // E-mails waiting.
    int waiting();

    // Member postings, by the scan journal's key of the posting message.
    std::set<std::string> recipientsHaving(const std::string &posting);
    void recordHaving(const std::string &posting, const std::vector<std::string> &recipients);
    int tries(const std::string &posting);
    int addTry(const std::string &posting); // the count after this try
    void forget(const std::string &posting);

private:
    // Takes the finished rows out and counts a try of the others, in one commit.
    void takeOut(const std::vector<std::int64_t> &ids, const std::vector<std::int64_t> &tried);
    sqlite3 *db_;
    std::string folder_;
    std::function<std::int64_t()> now_;
    std::optional<listdb::Statement> insert_;
};

} // namespace orv::incoming
