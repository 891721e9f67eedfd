// The mail log, the schedule table, a sending's recipients and the scan's reads on the table files.
#include "listdb/database.h"
#include "listdb/filter_expression.h"
#include "listdb/filtered_entries.h"
#include "listdb/send_list.h"
#include "listdb/sql.h"
#include "listdb/sqlite_list_store.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orv::listdb {

namespace {

// The column order is fixed here because logRow reads by position, so any change must be matched
// there.
const char *kLogColumns = "SELECT \"Index\", \"Date\", Recipients, RecipientString, RecipientCount, Subject, "
                          "Body, IsHTML, CustomHTML, Attachments, Comments FROM maillog";

// Reads the eleven columns in kLogColumns order.
MailLogRow logRow(Statement &st) {
    return {st.getInt64(0), st.getText(1), st.getText(2), st.getText(3), st.getInt64(4), st.getText(5),
            st.getText(6),  st.getBool(7), st.getBool(8), st.getText(9), st.getText(10)};
}

const char *kScheduleColumns =
    "SELECT \"Index\", BatchName, StartDate, NextSend, Frequency, SendCount, RecipientTotal, "
    "RecipientSent, Subject, Body, HTML, Customized, Attachments, SendType, Status, SendTableFile FROM "
    "mailschd";

// Positions 0 to 15 follow kScheduleColumns.
ScheduleRow scheduleRowOf(Statement &st) {
    ScheduleRow r;
    r.index = st.getInt64(0);
    r.batchName = st.getText(1);
    r.startDate = st.getText(2);
    r.nextSend = st.getText(3);
    r.frequency = st.getInt(4);
    r.sendCount = st.getInt(5);
    r.recipientTotal = st.getInt64(6);
    r.recipientSent = st.getInt64(7);
    r.subject = st.getText(8);
    r.body = st.getText(9);
    r.html = st.getBool(10);
    r.customized = st.getBool(11);
    r.attachments = st.getText(12);
    r.sendType = st.getInt(13);
    r.status = st.getInt(14);
    r.sendTableFile = st.getText(15);
    return r;
}

// The batch runner's lock: flock on a file of its own beside the tables ("Schedule.lock"; SQLite's
// own locks are POSIX locks, which closing another descriptor of a table file would drop).
class FolderLock : public StoreLock {
public:
    // Owns the descriptor, and closing it in the destructor releases the flock.
    explicit FolderLock(int fd) : fd_(fd) {}
    ~FolderLock() override { ::close(fd_); }

private:
    int fd_;
};

// Rows copied into the send list between two looks at the progress.
constexpr std::int64_t kChunk = 50000;

// Counts on its own side connection, so stop interrupts only that connection's running statement
// and leaves the main connection untouched.
class SqliteCount : public BackgroundCount {
public:
    SqliteCount(Connection side, SqlFragment filter) : side_(std::move(side)), filter_(std::move(filter)) {}
    std::int64_t run() override { return countEntries(side_, filter_); }
    void stop() override { sqlite3_interrupt(side_); }

private:
    Connection side_;
    SqlFragment filter_;
};

} // namespace

// nullopt when no row has this index.
std::optional<MailLogRow> SqliteListStore::mailLogRow(std::int64_t index) {
    Statement st(db_.handle(), std::string(kLogColumns) + " WHERE \"Index\" = ?");
    st.bindAll(index);
    if (!st.step())
        return std::nullopt;
    return logRow(st);
}

// byDate sorts by Date with Index breaking ties; otherwise by Index alone.
std::vector<MailLogRow> SqliteListStore::mailLogRows(bool byDate) {
    std::vector<MailLogRow> out;
    Statement st(db_.handle(), std::string(kLogColumns) +
                                   (byDate ? " ORDER BY \"Date\", \"Index\"" : " ORDER BY \"Index\""));
    while (st.step())
        out.push_back(logRow(st));
    return out;
}

// Comments is not set on insert; the new rowid is read from the same connection right after the
// run.
std::int64_t SqliteListStore::addMailLogRow(const MailLogRow &r) {
    Statement st(db_.handle(),
                 "INSERT INTO maillog (\"Date\", Recipients, RecipientString, RecipientCount, "
                 "Subject, Body, IsHTML, CustomHTML, Attachments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bindAll(r.date, r.recipients, r.recipientString, r.recipientCount, r.subject, r.body, r.isHtml,
               r.customHtml, r.attachments);
    st.run();
    return sqlite3_last_insert_rowid(db_.handle());
}

void SqliteListStore::setMailLogComments(std::int64_t index, const std::string &comments) {
    Statement st(db_.handle(), "UPDATE maillog SET Comments = ? WHERE \"Index\" = ?");
    st.bindAll(comments, index).run();
}

// True only when a row was deleted.
bool SqliteListStore::deleteMailLogRow(std::int64_t index) {
    Statement d(db_.handle(), "DELETE FROM maillog WHERE \"Index\" = ?");
    d.bindAll(index).run();
    return sqlite3_changes(db_.handle()) > 0;
}

void SqliteListStore::clearMailLog() {
    exec(db_.handle(), "DELETE FROM maillog");
}

std::vector<ScheduleRow> SqliteListStore::scheduleRows() {
    std::vector<ScheduleRow> out;
    Statement st(db_.handle(), std::string(kScheduleColumns) + " ORDER BY \"Index\"");
    while (st.step())
        out.push_back(scheduleRowOf(st));
    return out;
}

std::optional<ScheduleRow> SqliteListStore::scheduleRow(std::int64_t index) {
    Statement st(db_.handle(), std::string(kScheduleColumns) + " WHERE \"Index\" = ?");
    st.bindAll(index);
    if (!st.step())
        return std::nullopt;
    return scheduleRowOf(st);
}

std::int64_t SqliteListStore::storeScheduleRow(const ScheduleRow &i) {
    Statement st(db_.handle(),
                 "INSERT OR REPLACE INTO mailschd (\"Index\", BatchName, StartDate, NextSend, Frequency, "
                 "SendCount, RecipientTotal, RecipientSent, Subject, Body, HTML, Customized, Attachments, "
                 "SendType, Status, SendTableFile) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Example: index 0 binds NULL, so SQLite picks a new Index such as 8 and the function returns
    // it; index 5 binds 5, and REPLACE overwrites row 5.
    st.bind(1, i.index > 0 ? std::optional<std::int64_t>(i.index) : std::nullopt);
    st.bind(2, i.batchName)
        .bind(3, i.startDate)
        .bind(4, i.nextSend)
        .bind(5, i.frequency)
        .bind(6, i.sendCount);
    st.bind(7, i.recipientTotal)
        .bind(8, i.recipientSent)
        .bind(9, i.subject)
        .bind(10, i.body)
        .bind(11, i.html);
    st.bind(12, i.customized).bind(13, i.attachments).bind(14, i.sendType).bind(15, i.status);
    st.bind(16, i.sendTableFile);
    st.run();
    return i.index > 0 ? i.index : sqlite3_last_insert_rowid(db_.handle());
}

bool SqliteListStore::deleteScheduleRow(std::int64_t index) {
    Statement st(db_.handle(), "DELETE FROM mailschd WHERE \"Index\" = ?");
    st.bindAll(index).run();
    return sqlite3_changes(db_.handle()) > 0;
}

std::unique_ptr<StoreLock> SqliteListStore::tryScheduleRunLock() {
    // The lock file is created if absent.
    int fd = ::open((fs::path(db_.folder()) / "Schedule.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // LOCK_NB makes a held lock fail at once instead of waiting, and null is returned.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FolderLock>(fd);
}

// Set-based: the passing entries are copied once, in the table's order (address ignoring letter
// case, then Index), into a numbered scratch table; that table goes into the send list in chunks
// whose INSERT OR IGNORE keeps the first of each address, as a record-by-record walk would.
bool SqliteListStore::copyRecipients(sqlite3 *sendList, const std::string &filter,
                                     const SqlFragment *selection, bool withNames,
                                     const CopyProgress &progress) {
    // All work runs on the send list connection, which must read mailist as well as write
    // sendlist.
    sqlite3 *db = sendList;
    // A given selection replaces the filter text.
    const SqlFragment f = selection ? *selection : compileFilter(filter);
    // Without names, the four name columns are empty strings, so the scratch table keeps the same
    // shape.
    const std::string names =
        withNames ? "trim(\"Name\"), trim(\"Salutation\"), trim(\"Surname\"), trim(\"Company\")"
                  : "'', '', '', ''";
    // Drops any scratch table left by an earlier run.
    exec(db, "DROP TABLE IF EXISTS temp.recipient_walk");
    Statement copy(db, "CREATE TEMP TABLE recipient_walk AS SELECT trim(\"Item\") AS Item, " + names +
                           " FROM mailist" + (f.empty() ? "" : " WHERE " + f.sql) +
                           " ORDER BY +\"Item\" COLLATE NOCASE, \"Index\"");
    bindParams(copy, f.params);
    copy.run();
    // The chunks select by rowid ranges of the scratch table, taking rowid order as copy order.
    const std::int64_t total = queryInt(db, "SELECT count(*) FROM temp.recipient_walk").value_or(0);
    Statement insert(db, "INSERT OR IGNORE INTO sendlist (Item, Name, Salutation, Surname, Company, "
                         "Sent) SELECT * , 0 FROM temp.recipient_walk WHERE rowid > ?1 AND rowid "
                         "<= ?2 AND Item <> '' ORDER BY rowid");
    bool complete = true;
    // Example: a total of 120000 gives the ranges (0,50000], (50000,100000] and (100000,150000];
    // progress is asked before each with 0, 50000 and 100000.
    for (std::int64_t at = 0; at < total; at += kChunk) {
        // A false answer stops before the next chunk, and the function returns false.
        if (!progress(at, total)) {
            complete = false;
            break;
        }
        // Each chunk commits in its own SendListWrite.
        SendListWrite t(db);
        insert.reset();
        insert.bindAll(at, at + kChunk).run();
        t.commit();
    }
    // The scratch table is also dropped after a stop.
    exec(db, "DROP TABLE IF EXISTS temp.recipient_walk");
    return complete;
}

std::unique_ptr<BackgroundCount> SqliteListStore::backgroundCount(const std::string &filter) {
    SqlFragment f = compileFilter(filter);
    // The filter is compiled before the side reader opens; null when it cannot be opened.
    Connection side(openSideReader(db_.handle(), {"mailist"}));
    if (!side)
        return nullptr;
    return std::make_unique<SqliteCount>(std::move(side), std::move(f));
}

std::vector<std::string> SqliteListStore::entryAddresses(const std::string *group) {
    std::vector<std::string> out;
    // Empty addresses are left out, a group matches ignoring letter case, and rows come in Index
    // order.
    Statement q(db_.handle(),
                group ? "SELECT Item FROM mailist WHERE Category = ?1 COLLATE NOCASE AND Item <> '' "
                        "ORDER BY \"Index\""
                      : "SELECT Item FROM mailist WHERE Item <> '' ORDER BY \"Index\"");
    if (group)
        q.bind(1, *group);
    while (q.step())
        out.push_back(q.getText(0));
    return out;
}

std::optional<std::string> SqliteListStore::entriesVersion() {
    // This connection's change count and the data version of the entries' table file, which moves
    // whenever another connection commits to it.
    std::string schema = "main";
    {
        // Finds the schema that holds mailist, falling back to main when none is found.
        Statement q(db_.handle(), "SELECT schema FROM pragma_table_list WHERE name = 'mailist'");
        if (q.step())
            schema = q.getText(0);
    }
    Statement v(db_.handle(), "PRAGMA \"" + schema + "\".data_version");
    std::int64_t version = v.step() ? v.getInt64(0) : -1;
    // Example: 42 changes here and data version 3 give "42/3"; a move in either part changes the
    // text.
    return std::to_string(sqlite3_total_changes64(db_.handle())) + "/" + std::to_string(version);
}

std::vector<std::string> SqliteListStore::entryGroups() {
    std::vector<std::string> out;
    // One row per group ignoring letter case, spelled as in the group's lowest-Index entry and
    // ordered by that Index.
    Statement q(db_.handle(), "SELECT Category FROM mailist WHERE \"Index\" IN (SELECT min(\"Index\") FROM "
                              "mailist GROUP BY Category COLLATE NOCASE) ORDER BY \"Index\"");
    while (q.step())
        out.push_back(q.getText(0));
    return out;
}

} // namespace orv::listdb
