// The look-ahead of a long run on PostgreSQL: the entries of a slice of announced addresses fetched
// with one query, their new entries numbered in advance and sent with one COPY, the new fields of
// known entries with one UPDATE, so that an import pays a few round trips per slice instead of two
// per line. The server stores a slice's rows while this program works on the next one.
#include "listdb/pg_copy_text.h"
#include "listdb/pg_list_store.h"

#include "core/text.h"

#include <unordered_set>

namespace orv::listdb {

namespace {
// New entries held at most (the look-ahead's turns send them far sooner); numbers taken from the
// sequence at once (at least).
constexpr int kQueuedRows = 20000;
constexpr std::size_t kIdsAtOnce = 2048;

// A text[] literal: every element quoted, quotes and backslashes escaped.
std::string textArray(const std::vector<std::string> &items) {
    std::string out = "{";
    for (const std::string &item : items) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (char c : item) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

const char *kCopyEntries =
    "COPY mailist (\"Index\", \"Item\", \"Category\", \"Bounces\", \"Comments\", \"Name\", "
    "\"Salutation\", \"SendRights\", \"Surname\", \"Company\", \"Address\", \"City\", \"State\", "
    "\"ZIP\", \"Country\", \"LastBounce\", \"Status\", \"NewUser\", \"SearchHit\", \"Tagged\", "
    "\"PlainText\", \"InsertDate\") FROM STDIN";

// The fields an update sets only when given, in the order of QueuedUpdate::fields.
const char *const kUpdatedFields[] = {"Name", "Salutation", "Surname", "Company", "Address",
                                      "City", "State",      "ZIP",     "Country"};
} // namespace

void PgListStore::lookAhead(const std::vector<std::string> &addresses) {
    if (!inRequest_)
        return; // without the list's write lock another program may change what is known
    PgConnection &c = *conn_;
    // The rows sent at the last turn are stored (or have failed the transaction) before anything
    // else runs; the updates of entries among them follow them.
    c.settle();
    sendUpdates(updatesBehindSent_);
    std::vector<std::string> asked;
    std::unordered_set<std::string> seen;
    for (const std::string &a : addresses) {
        std::string folded = core::lowerAscii(a);
        if (!folded.empty() && !known_.count(folded) && seen.insert(folded).second)
            asked.push_back(std::move(folded));
    }
    if (!asked.empty()) {
        // Only addresses unknown here are asked, so the queued rows (all of known addresses) need
        // not be on the server for the answer. One index lookup per address (a lateral join): a
        // scan of the whole table, which the planner may prefer for a list of a few thousand
        // entries, folds every address in it.
        PgResult r =
            c.exec("SELECT a.item, orv_fold(m.\"Category\"), m.\"Index\" FROM unnest($1::text[]) AS a(item) "
                   "CROSS JOIN LATERAL (SELECT \"Category\", \"Index\" FROM mailist "
                   "WHERE orv_fold(\"Item\") COLLATE \"C\" = a.item OFFSET 0) AS m ORDER BY m.\"Index\"",
                   {textArray(asked)});
        // Known only once the answer is in: an address without entries is known to have none.
        for (const std::string &a : asked)
            known_.try_emplace(a);
        for (int i = 0; i < r.rows(); ++i)
            known_[r.text(i, 0)].push_back(
                {r.int64(i, 2), r.isNull(i, 1) ? std::nullopt : std::optional<std::string>(r.text(i, 1))});
        const std::size_t left = freeIds_.size() - nextFreeId_;
        if (left < asked.size()) {
            // The sequence is named once (a sub-select), not once per number.
            PgResult ids =
                c.exec("SELECT nextval((SELECT pg_get_serial_sequence('mailist', 'Index')::regclass)) "
                       "FROM generate_series(1, $1)",
                       {pgValue(std::max(asked.size() - left, kIdsAtOnce))});
            freeIds_.erase(freeIds_.begin(), freeIds_.begin() + static_cast<std::ptrdiff_t>(nextFreeId_));
            nextFreeId_ = 0;
            for (int i = 0; i < ids.rows(); ++i)
                freeIds_.push_back(ids.int64(i, 0));
        }
    }
    sendQueuedRowsAhead();
}

void PgListStore::sendQueuedRowsAhead() {
    updatesBehindSent_ = std::move(updates_);
    updates_.clear();
    if (queued_ == 0)
        return;
    std::string rows;
    rows.swap(queuedRows_);
    queued_ = 0;
    conn_->sendCopy(kCopyEntries, rows);
}

const std::vector<PgListStore::KnownEntry> *PgListStore::knownEntries(const std::string &address) const {
    if (!inRequest_ || known_.empty())
        return nullptr;
    auto it = known_.find(core::lowerAscii(address));
    return it == known_.end() ? nullptr : &it->second;
}

bool PgListStore::queueInsert(const std::string &address, const std::string &group,
                              const std::string &comments, const std::string &name,
                              const core::TORVAddress &f, bool sendRights, const std::string &insertDate) {
    if (!inRequest_ || nextFreeId_ >= freeIds_.size())
        return false;
    auto it = known_.find(core::lowerAscii(address));
    if (it == known_.end())
        return false;
    const std::int64_t index = freeIds_[nextFreeId_++];
    // A new entry as insertEntry writes it: no bounces, new, not tagged, no search hit, status -1; the
    // columns of flushQueued's COPY in order.
    auto add = [this](const std::optional<std::string> &v) {
        appendCopyValue(queuedRows_, v);
        queuedRows_ += '\t';
    };
    for (const std::string &v : {std::to_string(index), address, group, std::string("0"), comments, name,
                                 f.firstName, std::string(sendRights ? "t" : "f"), f.surname, f.company,
                                 f.address, f.city, f.state, f.zip, f.country})
        add(v);
    add(std::nullopt);
    for (const char *v : {"-1", "t", "f", "f", "f"})
        add(std::string(v));
    add(insertDate);
    queuedRows_.back() = '\n';
    it->second.push_back({index, core::lowerAscii(group)});
    if (++queued_ >= kQueuedRows)
        flushQueued();
    else
        conn_->push(); // more of the rows under way to the server, if any
    return true;
}

bool PgListStore::queueUpdate(std::int64_t index, const std::string &comments, const std::string &name,
                              const core::TORVAddress &f) {
    if (!inRequest_ || known_.empty())
        return false;
    QueuedUpdate &u = updates_[index];
    u.comments = comments;
    u.fields.resize(std::size(kUpdatedFields));
    const std::string *given[] = {&name,   &f.firstName, &f.surname, &f.company, &f.address,
                                  &f.city, &f.state,     &f.zip,     &f.country};
    for (std::size_t i = 0; i < std::size(given); ++i)
        if (!given[i]->empty())
            u.fields[i] = *given[i];
    return true;
}

void PgListStore::sendUpdates(QueuedUpdates &updates) {
    if (updates.empty())
        return;
    // One UPDATE joined to the updates as arrays, one array per column; an empty field keeps the
    // entry's value, as a single update does.
    std::vector<std::string> indexes, comments;
    std::vector<std::vector<std::string>> fields(std::size(kUpdatedFields));
    for (const auto &[index, u] : updates) {
        indexes.push_back(std::to_string(index));
        comments.push_back(u.comments);
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i].push_back(u.fields[i]);
    }
    updates.clear();
    std::string sql = "UPDATE mailist AS m SET \"Comments\" = u.c";
    std::string columns = "i, c";
    std::vector<PgValue> values = {textArray(indexes), textArray(comments)};
    std::string arrays = "$1::bigint[], $2::text[]";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string f = "f" + std::to_string(i), column = std::string("\"") + kUpdatedFields[i] + "\"";
        sql += ", " + column + " = CASE WHEN u." + f + " <> '' THEN u." + f + " ELSE m." + column + " END";
        columns += ", " + f;
        arrays += ", $" + std::to_string(i + 3) + "::text[]";
        values.push_back(textArray(fields[i]));
    }
    conn_->exec(sql + " FROM unnest(" + arrays + ") AS u(" + columns + ") WHERE m.\"Index\" = u.i", values);
}

void PgListStore::flushQueued() {
    if (!conn_)
        return;
    conn_->settle();
    if (conn_->transactionFailed()) { // nothing more is taken: the caller rolls back
        queuedRows_.clear();
        queued_ = 0;
        updates_.clear();
        updatesBehindSent_.clear();
        return;
    }
    sendUpdates(updatesBehindSent_);
    if (queued_ > 0) {
        std::string rows;
        rows.swap(queuedRows_);
        queued_ = 0;
        conn_->copyIn(kCopyEntries, rows);
    }
    sendUpdates(updates_);
}

void PgListStore::dropLookAhead() {
    conn_->discardPending(); // the rows under way belong to what ends
    known_.clear();
    freeIds_.clear();
    nextFreeId_ = 0;
    queuedRows_.clear();
    queued_ = 0;
    updates_.clear();
    updatesBehindSent_.clear();
}

} // namespace orv::listdb
