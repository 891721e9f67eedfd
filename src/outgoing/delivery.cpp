// Recording and reading what became of each recipient of a send list.
#include "outgoing/delivery.h"

#include "core/clock.h"
#include "core/logs.h"
#include "outgoing/schedule.h"

#include <algorithm>

namespace orv::outgoing {

namespace {
// Commits that may wait for one sync.
constexpr int kSyncEvery = 256;

// Looks the table up in the given schema's own sqlite_master, so it answers for a list attached as
// "sendlist" and for one opened as "main"; any returned row means the table exists.
bool hasDeliveryTable(sqlite3 *db, const std::string &schema) {
    listdb::Statement st(db, "SELECT 1 FROM " + schema +
                                 ".sqlite_master WHERE type = 'table' AND name = 'delivery'");
    return st.step();
}

// Item is the primary key, compared without case, so the INSERT OR REPLACE in note keeps one row
// per address whatever its case. The send list must already be attached as "sendlist".
void ensureDeliveryTable(sqlite3 *db) {
    listdb::exec(
        db, "CREATE TABLE IF NOT EXISTS sendlist.delivery (Item TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, "
            "Reply TEXT NOT NULL DEFAULT '', Tries INTEGER NOT NULL DEFAULT 0, NextTry TEXT NOT NULL "
            "DEFAULT '')");
}
} // namespace

// Starts at 300 seconds and doubles once per try after the first, stopping at 4 hours. For
// example, tries 1 gives 300 and tries 3 gives 1200, while tries 7 gives 19200, which is clipped
// to 14400. Tries of 0 or less give 300.
std::time_t retryDelay(int tries) {
    std::time_t d = 300;
    for (int i = 1; i < tries && d < 4 * 3600; ++i)
        d *= 2;
    return std::min<std::time_t>(d, 4 * 3600);
}

// Counts all rows, Sent = 1 and Sent = kSentRefused in one pass; coalesce turns the sums of an
// empty list into 0. Deferred counts unsent rows that have a delivery row, and is 0 when the table
// is missing.
DeliveryCounts deliveryCounts(sqlite3 *db, const std::string &schema) {
    DeliveryCounts c;
    const bool notes = hasDeliveryTable(db, schema);
    listdb::Statement st(
        db, "SELECT count(*), coalesce(sum(Sent = 1), 0), coalesce(sum(Sent = " +
                std::to_string(kSentRefused) + "), 0), " +
                (notes ? "coalesce(sum(Sent = 0 AND Item IN (SELECT Item FROM " + schema + ".delivery)), 0)"
                       : std::string("0")) +
                " FROM " + schema + ".sendlist");
    // The aggregate returns a single row, read in the order total, sent, refused, deferred.
    if (st.step())
        c = {st.getInt64(0), st.getInt64(1), st.getInt64(2), st.getInt64(3)};
    return c;
}

// The inner join keeps only recipients with a delivery row, so recipients not tried yet never
// appear. Without the table the list is empty.
std::vector<DeliveryNote> deliveryNotes(sqlite3 *db, bool refused, const std::string &schema) {
    std::vector<DeliveryNote> out;
    if (!hasDeliveryTable(db, schema))
        return out;
    listdb::Statement st(db, "SELECT s.Item, d.Reply, d.Tries, d.NextTry FROM " + schema +
                                 ".sendlist s JOIN " + schema +
                                 ".delivery d ON d.Item = s.Item WHERE s.Sent = ? ORDER BY s.Item");
    st.bindAll(refused ? kSentRefused : 0);
    while (st.step())
        out.push_back({st.getText(0), st.getText(1), static_cast<int>(st.getInt64(2)), st.getText(3)});
    return out;
}

// Keeps the smallest NextTry that parseTime accepts; notes it rejects are skipped, so the result
// is nullopt when none parses.
std::optional<std::time_t> earliestRetry(sqlite3 *db, const std::string &schema) {
    std::optional<std::time_t> first;
    for (const auto &n : deliveryNotes(db, false, schema))
        if (auto t = parseTime(n.nextTry); t && (!first || *t < *first))
            first = t;
    return first;
}

// The left join keeps every recipient, and column 3 says whether it has a delivery row. Without
// the table the query selects 0 and '' in their place, so the columns keep their positions.
std::vector<core::RecipientRow> deliveryRows(sqlite3 *db, const std::string &schema) {
    std::vector<core::RecipientRow> rows;
    const bool notes = hasDeliveryTable(db, schema);
    listdb::Statement st(db, "SELECT s.Item, s.Name, s.Sent, " +
                                 std::string(notes ? "d.Reply IS NOT NULL, coalesce(d.Reply, '')" : "0, ''") +
                                 " FROM " + schema + ".sendlist s" +
                                 (notes ? " LEFT JOIN " + schema + ".delivery d ON d.Item = s.Item" : "") +
                                 " ORDER BY s.Item");
    while (st.step()) {
        core::RecipientRow r;
        r.email = st.getText(0);
        r.name = st.getText(1);
        const std::int64_t mark = st.getInt64(2);
        r.sent = mark == 1;
        // The Sent mark decides first. An unsent row with a delivery row is Deferred; any other
        // value without a note reads as NotSent.
        r.state = mark == 1              ? core::RecipientState::Sent
                  : mark == kSentRefused ? core::RecipientState::Refused
                  : st.getInt64(3) != 0  ? core::RecipientState::Deferred
                                         : core::RecipientState::NotSent;
        if (r.state == core::RecipientState::Refused || r.state == core::RecipientState::Deferred)
            r.reply = st.getText(4);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The comma expression creates the delivery table before any statement is prepared, since note_
// names sendlist.delivery. The members are built in declaration order, so begin_ is the first
// statement. lastSync_ starts at now, so the first e-mail syncs only if the second has changed or
// the group is full.
DeliveryMarks::DeliveryMarks(sqlite3 *db, const core::Clock &clock, core::Logs *logs)
    : db_(db), clock_(clock), logs_(logs), begin_((ensureDeliveryTable(db), db), "BEGIN"),
      commit_(db, "COMMIT"), mark_(db, "UPDATE sendlist.sendlist SET Sent = ?2 WHERE rowid = ?1"),
      note_(db, "INSERT OR REPLACE INTO sendlist.delivery (Item, Reply, Tries, NextTry) VALUES (?, ?, ?, ?)"),
      syncNext_(db, "PRAGMA sendlist.synchronous=FULL"), noSync_(db, "PRAGMA sendlist.synchronous=NORMAL"),
      lastSync_(clock.now()) {}

// A failed sync is logged, not thrown, because an exception leaving a destructor would end the
// program.
DeliveryMarks::~DeliveryMarks() {
    try {
        sync();
    } catch (const std::exception &e) {
        // The marks of the last e-mails stay in the log (safe from a killed process); the next
        // checkpoint syncs them.
        if (logs_)
            logs_->debug("DeliveryMarks", std::string("last marks not synced: ") + e.what());
    }
}

void DeliveryMarks::begin() {
    // A second mark for the same e-mail (deferred turning into refused) finds the transaction
    // already open.
    if (open_)
        return;
    // The commit that closes a group (every kSyncEvery e-mails, at most once a second) syncs the
    // log, and with it every commit before it; the others only write it (synchronous NORMAL). The
    // level is set outside the transaction, as SQLite requires.
    syncing_ = unsynced_ + 1 >= kSyncEvery || clock_.now() != lastSync_;
    // For example, with unsynced_ at 255 the 256th commit syncs; below that, it syncs only when
    // the clock second differs from lastSync_.
    if (syncing_) {
        // Each prepared statement is reset before it is run again.
        syncNext_.reset();
        syncNext_.run();
    }
    begin_.reset();
    begin_.run();
    open_ = true;
}

// Only the mark changes; an earlier delivery row stays, but deliveryRows reads Sent first and
// shows the recipient as sent.
void DeliveryMarks::sent(std::int64_t rowid) {
    begin();
    mark_.reset();
    mark_.bindAll(rowid, 1).run();
}

// Callers open the transaction first. The replace leaves only the latest failure's reply, tries
// and next try.
void DeliveryMarks::note(const std::string &item, const std::string &reply, int tries,
                         const std::string &nextTry) {
    note_.reset();
    note_.bindAll(item, reply, tries, nextTry).run();
}

// NextTry is written empty, because a refused recipient is never tried again.
void DeliveryMarks::refused(std::int64_t rowid, const std::string &item, const std::string &reply,
                            int tries) {
    begin();
    mark_.reset();
    mark_.bindAll(rowid, kSentRefused).run();
    note(item, reply, tries, "");
}

// For example, triesBefore 6 gives tries 7, due again in retryDelay(7), which is 4 hours.
// triesBefore 7 reaches kMaxTries and is refused with the count in its reply. The Sent mark stays
// 0, so the note alone makes the recipient deferred.
void DeliveryMarks::deferred(std::int64_t rowid, const std::string &item, const std::string &reply,
                             int triesBefore) {
    const int tries = triesBefore + 1;
    if (tries >= kMaxTries) {
        refused(rowid, item, reply + " (given up after " + std::to_string(tries) + " tries)", tries);
        return;
    }
    begin();
    note(item, reply, tries, timeText(clock_.now() + retryDelay(tries)));
}

void DeliveryMarks::endEmail() {
    // When no mark was written since the last end, nothing is committed and unsynced_ does not
    // grow.
    if (!open_)
        return;
    commit_.reset();
    commit_.run();
    open_ = false;
    ++unsynced_;
    // After a syncing commit the level returns to NORMAL, and the group count and time restart.
    if (syncing_) {
        noSync_.reset();
        noSync_.run();
        syncing_ = false;
        unsynced_ = 0;
        lastSync_ = clock_.now();
    }
}

void DeliveryMarks::sync() {
    // The current e-mail is committed first, so its marks are part of what the checkpoint copies.
    endEmail();
    if (unsynced_ > 0) // a checkpoint syncs the log before it copies it into the list
        sqlite3_wal_checkpoint_v2(db_, "sendlist", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // The count and time restart whether or not a checkpoint ran.
    unsynced_ = 0;
    lastSync_ = clock_.now();
}

} // namespace orv::outgoing
