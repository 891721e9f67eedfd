// The scan journal, a table attached beside the list's own tables.
#include "incoming/scan/scan_journal.h"

#include "listdb/list_store.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"

#include <filesystem>
#include <memory>
#include <openssl/sha.h>
#include <stdexcept>

namespace orv::incoming {

namespace {
constexpr std::int64_t kKeepSeconds = 30 * 24 * 3600;
// The Outcome column of a forwarded posting (the classifier's outcomes count from 0).
constexpr int kForwarded = -1;
} // namespace

ScanJournal::ScanJournal(sqlite3 *db, const std::string &folder, std::int64_t now, listdb::Statistics *stats,
                         listdb::ListStore *list)
    : db_(db), list_(list), now_(now), stats_(stats), server_(list && list->keepsScanJournal()) {
    if (server_) {
        list_->pruneScanJournal(now_ - kKeepSeconds); // through the index of Acted: cheap
        // A file from before the list kept the records still answers for what it knows, until
        // its records expire; none is made.
        local_ = std::filesystem::exists(folder + "mailscan.DAT");
        if (!local_)
            return;
    }
    listdb::Statement known(db_, "SELECT 1 FROM pragma_database_list WHERE name = 'mailscan'");
    if (!known.step()) {
        listdb::Statement a(db_, "ATTACH DATABASE ?1 AS mailscan");
        a.bind(1, folder + "mailscan.DAT");
        a.run();
    }
    // Looked up by key, one short path of pages a message: a small cache does, and a pass over a
    // large folder does not grow it.
    listdb::exec(db_, "PRAGMA mailscan.cache_size=-512");
    listdb::exec(db_, "CREATE TABLE IF NOT EXISTS mailscan.mailscan (MessageKey TEXT PRIMARY KEY, "
                      "Outcome INTEGER NOT NULL, Acted INTEGER NOT NULL)");
    listdb::Statement old(db_, "DELETE FROM mailscan.mailscan WHERE Acted < ?1");
    old.bind(1, now_ - kKeepSeconds);
    old.run();
    if (server_)
        local_ = listdb::queryInt(db_, "SELECT 1 FROM mailscan.mailscan LIMIT 1").has_value();
    // Journals of earlier versions knew a message by its Message-ID alone; such records are asked
    // for as well until they expire.
    legacy_ =
        listdb::queryInt(db_, "SELECT 1 FROM mailscan.mailscan WHERE (MessageKey LIKE 'id:%' OR MessageKey "
                              "LIKE 'fwd:id:%') AND instr(MessageKey, ' sha256:') = 0 LIMIT 1")
            .has_value();
}

std::string ScanJournal::keyOf(const ListMessage &m, std::string_view bytes) {
    // The digest tells apart two messages with one Message-ID (a form mailer's fixed ID). OpenSSL's
    // SHA-256 uses the processor's SHA instructions: a scan takes one of every message.
    unsigned char sum[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), sum);
    static const char kHex[] = "0123456789abcdef";
    std::string digest = "sha256:";
    for (unsigned char b : sum) {
        digest += kHex[b >> 4];
        digest += kHex[b & 15];
    }
    return m.messageId.empty() ? digest : "id:" + m.messageId + " " + digest;
}

std::string ScanJournal::legacyKey(const std::string &key) const {
    size_t digest = key.rfind(" sha256:");
    return legacy_ && digest != std::string::npos ? key.substr(0, digest) : std::string();
}

ScanJournal::~ScanJournal() {
    rollback();
}

listdb::Statement &ScanJournal::statement(std::optional<listdb::Statement> &s, const char *sql) {
    if (!s)
        s.emplace(db_, sql);
    return *s;
}

namespace {
const char *kFindKey = "SELECT Outcome FROM mailscan.mailscan WHERE MessageKey = ?1";
const char *kRecordKey =
    "INSERT OR REPLACE INTO mailscan.mailscan (MessageKey, Outcome, Acted) VALUES (?1, ?2, ?3)";

// Resets a prepared statement however its use ends.
struct Reset {
    listdb::Statement &s;
    ~Reset() { s.reset(); }
};
} // namespace

std::optional<int> ScanJournal::recorded(const std::string &key) {
    if (server_)
        if (std::optional<int> outcome = list_->scanRecord(key))
            return outcome;
    if (!local_)
        return std::nullopt;
    for (const std::string &k : {key, legacyKey(key)}) {
        if (k.empty())
            continue;
        listdb::Statement &q = statement(findKey_, kFindKey);
        Reset reset{q};
        q.bind(1, k);
        if (q.step())
            return q.getInt(0);
    }
    return std::nullopt;
}

void ScanJournal::record(const std::string &key, int outcome) {
    if (server_) {
        // Under the list's write lock nobody records the key between the lookup and this; should it
        // happen anyway, the request fails whole rather than stand twice.
        if (!list_->addScanRecord(key, outcome, now_) && outcome != kForwarded)
            throw std::runtime_error("the message " + key + " was handled by another program meanwhile");
        return;
    }
    listdb::Statement &s = statement(recordKey_, kRecordKey);
    Reset reset{s};
    s.bindAll(key, outcome, now_);
    s.run();
}

Classification ScanJournal::carryOut(const std::string &key, const std::function<Classification()> &classify,
                                     bool &recovered, const std::function<void()> &beforeCommit) {
    recovered = false;
    std::optional<listdb::Transaction> t;
    // nullptr where the list's tables are inside t (or inside the batch's request).
    std::unique_ptr<listdb::ListTransaction> listTx;
    auto open = [&] {
        t.emplace(db_);
        listTx = list_ ? list_->beginRequest() : nullptr;
    };
    // On a server the request (with the list's write lock) comes before the lookup, so that another
    // program's record committed meanwhile is seen; the file's own lookup needs no transaction.
    if (server_)
        open();
    if (std::optional<int> outcome = recorded(key)) {
        recovered = true;
        Classification done;
        done.handled = true;
        done.outcome = static_cast<Outcome>(*outcome);
        return done;
    }
    if (!server_)
        open();
    Classification r = classify();
    if (r.handled)
        record(key, static_cast<int>(r.outcome));
    if (beforeCommit)
        beforeCommit();
    if (listTx)
        listTx->commit();
    t->commit();
    return r;
}

void ScanJournal::begin() {
    if (!batch_) {
        batch_ = std::make_unique<listdb::Transaction>(db_);
        if (list_)
            listBatch_ = list_->beginRequest();
        if (stats_)
            stats_->beginBatch();
    }
}

void ScanJournal::commit() {
    if (batch_) {
        if (stats_)
            stats_->writeBatch(); // the batch's counts, in its transaction
        if (listBatch_) {
            // The list's changes first (with the journal's records when the list keeps them): a
            // failure here leaves the journal without the batch's records, so its messages are
            // looked at again.
            listBatch_->commit();
            listBatch_.reset();
        }
        batch_->commit();
        batch_.reset();
    }
    claim_.reset();
}

void ScanJournal::rollback() {
    if (batch_ && stats_)
        stats_->dropBatch();
    listBatch_.reset();
    batch_.reset();
    claim_.reset();
}

bool ScanJournal::forwarded(const std::string &key) {
    return recorded("fwd:" + key) == kForwarded;
}

void ScanJournal::recordForwarded(const std::string &key) {
    record("fwd:" + key, kForwarded);
}

bool ScanJournal::claimPosting(const std::string &key) {
    claim_.reset();
    if (!server_)
        return true; // one program scans a folder's list
    claim_ = list_->claimScanKey("fwd:" + key);
    return claim_ != nullptr;
}

} // namespace orv::incoming
