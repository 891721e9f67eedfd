// The folder scan's journal in the list's database (table mailscan): its records are written in the
// transaction of the request they stand for, so a request never stands without its record, and a
// program that takes the list's write lock sees what every other program's scan has recorded.
#include "listdb/pg_list_store.h"

namespace orv::listdb {

namespace {

// A key held for this session; the server lets it go with the session too (a killed program).
class PgKeyClaim : public StoreLock {
public:
    PgKeyClaim(PgListStore &store, std::string key) : store_(store), key_(std::move(key)) {}
    ~PgKeyClaim() override {
        try {
            if (store_.connection().alive())
                store_.connection().exec("SELECT pg_advisory_unlock(hashtextextended($1, 0))", {key_});
        } catch (const PgError &) {
            // The session is gone (the server let the claim go with it) or its transaction failed
            // (the claim then lasts until the session ends: the other program only waits longer).
        }
    }

private:
    PgListStore &store_;
    std::string key_;
};

} // namespace

void PgListStore::pruneScanJournal(std::int64_t before) {
    connection().exec("DELETE FROM mailscan WHERE \"Acted\" < $1", {pgValue(before)});
}

std::optional<int> PgListStore::scanRecord(const std::string &key) {
    PgResult r = connection().exec("SELECT \"Outcome\" FROM mailscan WHERE \"MessageKey\" = $1", {key});
    if (r.rows() == 0)
        return std::nullopt;
    return static_cast<int>(r.int64(0, 0));
}

bool PgListStore::addScanRecord(const std::string &key, int outcome, std::int64_t acted) {
    return connection()
               .exec("INSERT INTO mailscan (\"MessageKey\", \"Outcome\", \"Acted\") VALUES ($1, $2, $3) "
                     "ON CONFLICT (\"MessageKey\") DO NOTHING",
                     {key, pgValue(outcome), pgValue(acted)})
               .changes() == 1;
}

std::unique_ptr<StoreLock> PgListStore::claimScanKey(const std::string &key) {
    // Advisory locks are numbered: the key's 64-bit hash (a clash with another key or lock only
    // makes one program wait or skip a message until its next scan).
    if (!connection().exec("SELECT pg_try_advisory_lock(hashtextextended($1, 0))", {key}).boolean(0, 0))
        return nullptr;
    return std::make_unique<PgKeyClaim>(*this, key);
}

} // namespace orv::listdb
