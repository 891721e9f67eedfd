// The scan's journal of messages already acted on: a message whose request was carried out but which
// did not get its after-process action (the program died in between) is known again at the next scan
// by its Message-ID together with a digest of its bytes (the digest alone without an ID), and only
// receives that action. Kept 30 days, in a file beside the list's tables or, when the list keeps it
// (a list on a server), with the list in the transaction of the requests.
#pragma once

#include "incoming/classify/classifier.h"
#include "listdb/sql.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct sqlite3 sqlite3;

namespace orv::listdb {
class ListStore;
class StoreLock;
class ListTransaction;
class Statistics;
} // namespace orv::listdb

namespace orv::incoming {

class ScanJournal {
public:
    // Attaches the journal file (mailscan.DAT in the list's folder) to the list database and drops
    // what is older than 30 days. With stats (the list's statistics, as the classifier counts them),
    // a batch gathers its statistics counts in memory and writes them once before it commits. With
    // list (the list's store, when its tables are not those of db: a server), each message's or
    // batch's requests run in one request of the store; a store that keeps the journal itself gets
    // the records in that request (the file is then only read for records made before, if any).
    ScanJournal(sqlite3 *db, const std::string &folder, std::int64_t now, listdb::Statistics *stats = nullptr,
                listdb::ListStore *list = nullptr);
    ~ScanJournal();

    static std::string keyOf(const ListMessage &m, std::string_view bytes);

    // Runs the classification unless the key is known; a handled message is recorded in the same
    // transaction as the changes its request made, so they land together or not at all. A known
    // message answers handled with its recorded outcome and recovered set. beforeCommit runs just
    // before the changes are committed (the scan writes the change log's lines there). With the
    // journal on a server the key is looked up under the list's write lock: of two programs scanning
    // one mailbox, the later one finds the earlier one's record.
    Classification carryOut(const std::string &key, const std::function<Classification()> &classify,
                            bool &recovered, const std::function<void()> &beforeCommit = {});

    // Forwarded postings: whether the message was forwarded already, and the record of one just
    // forwarded (made before its after-process action, so a crash in between never forwards twice).
    bool forwarded(const std::string &key);
    void recordForwarded(const std::string &key);
    // Holds the posting's key for this program until the batch that records it ends (or the next
    // claim); false when another program scanning the same mailbox is forwarding it right now.
    bool claimPosting(const std::string &key);

    // A batch: the requests of several messages and their records committed together (one disk sync
    // for many messages); their after-process actions follow the commit. Rolled back when the
    // journal goes without commit. The statistics counts of the batch's requests are written in its
    // transaction just before the commit (one row update per day and group), so they commit with
    // the entries; an error out of carryOut ends the batch (the caller rolls it back), so no count
    // of a request that did not happen is written.
    void begin();
    void commit();
    void rollback();
    bool inBatch() const { return batch_ != nullptr; }

private:
    sqlite3 *db_;
    std::unique_ptr<listdb::Transaction> batch_;
    listdb::ListStore *list_;
    std::unique_ptr<listdb::ListTransaction> listBatch_; // the batch's request of list_
    std::int64_t now_;
    listdb::Statistics *stats_;
    bool legacy_ = false; // records keyed by the Message-ID alone are still in the journal
    bool server_ = false; // list_ keeps the records
    bool local_ = true;   // the file is attached and holds records
    std::unique_ptr<listdb::StoreLock> claim_;
    std::string legacyKey(const std::string &key) const;
    // The outcome recorded for the key (in either place), nullopt when none.
    std::optional<int> recorded(const std::string &key);
    void record(const std::string &key, int outcome);
    // Prepared when first needed (after the journal's table exists): a pass runs them for every
    // message.
    listdb::Statement &statement(std::optional<listdb::Statement> &s, const char *sql);
    std::optional<listdb::Statement> findKey_, recordKey_;
};

} // namespace orv::incoming
