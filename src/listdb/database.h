// The list database: one SQLite connection with the table files of the database folder attached
// under their table names, the state of the open database and the entries-table hooks.
#pragma once

#include "core/notification.h"
#include "listdb/db_folder.h"
#include "listdb/list_store.h"
#include "listdb/schema.h"
#include "listdb/sql.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orv::listdb {

// A table that could not be opened: which table file, and the engine code when SQLite failed
// (0 for other failures, e.g. a missing file or a missing field).
class TableOpenError : public std::runtime_error {
public:
    TableOpenError(TableId table, int engineCode, const std::string &message)
        : std::runtime_error(message), table_(table), code_(engineCode) {}
    TableId table() const { return table_; }
    int engineCode() const { return code_; }
    bool damaged() const; // SQLITE_CORRUPT or SQLITE_NOTADB
    bool busy() const;    // SQLITE_BUSY / SQLITE_LOCKED after the lock retries

private:
    TableId table_;
    int code_;
};

// Lock retries of every connection: 15 tries, 100 ms apart.
inline constexpr int kLockRetries = 15;
inline constexpr int kLockWaitMs = 100;
// A request's wait for another program's transaction on the list (its batches end well within it).
inline constexpr int kRequestWaitMs = 10000;
inline constexpr int kRequestWaitStepMs = 1;
// The pause of a long run after each batch, in which a waiting writer gets its turn.
inline constexpr int kBatchYieldMs = 3;
// The journal of every table file: the rollback journal, so that commits over several tables are
// atomic (see Database::setFolder).
inline constexpr const char *kJournalMode = "DELETE";
// The list connection keeps each table's journal file between transactions and only empties it at
// a commit (the super-journal covers it all the same): a commit over three tables then creates and
// deletes one file, the super-journal, instead of four. (PERSIST would keep the file's length but
// syncs every journal once more after a commit over several tables.)
inline constexpr const char *kListJournalMode = "TRUNCATE";
inline constexpr const char *kSynchronous = "NORMAL";
// The page cache of the entries table: every request looks an address up in its indexes, which on a
// list of a million entries outgrow SQLite's default 2 MB cache and make each insert read pages
// back from the disk. The cache is taken as pages are read, so a small list uses little of it; its
// bound keeps an import of any size within about 30 MiB.
inline constexpr int kEntriesCacheKiB = 16 * 1024;
// The connection's main database file in the database folder (holds no table).
inline constexpr const char *kCommitFile = ".orvantis-commit";
// The file of the database folder whose lock tells a long run that another program waits to write.
inline constexpr const char *kWaitFile = ".orvantis-wait";
// Installs the retry policy on a connection (also used for the side connections of creation/repair).
void setLockRetries(sqlite3 *db);

// Opens a connection on one table file ("main" schema), with the lock retries; throws SqlError.
// create=false refuses a missing file.
sqlite3 *openFileConnection(const std::string &path, bool create, bool readOnly = false);
// Closes such a connection (nullptr allowed).
void closeConnection(sqlite3 *db);

// A read-only connection for work on another thread, with the named schemas of db (those attached
// there) attached under the same names, so the same SQL runs on it. nullptr when they cannot be
// shared: a schema in memory or held with exclusive locking.
sqlite3 *openSideReader(sqlite3 *db, const std::vector<std::string> &schemas);

// An extra connection (creation, repair, upgrade, optimisation) owned for one piece of work and
// closed when it goes out of scope, however the work ends.
class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3 *db) : db_(db) {}
    // openFileConnection's connection.
    Connection(const std::string &path, bool create, bool readOnly = false)
        : db_(openFileConnection(path, create, readOnly)) {}
    ~Connection() { closeConnection(db_); }
    Connection(Connection &&other) noexcept : db_(other.release()) {}
    Connection &operator=(Connection &&other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *get() const { return db_; }
    operator sqlite3 *() const { return db_; }
    // Closes the connection held (if any) and takes db.
    void reset(sqlite3 *db = nullptr) {
        closeConnection(db_);
        db_ = db;
    }
    sqlite3 *release() {
        sqlite3 *db = db_;
        db_ = nullptr;
        return db;
    }

private:
    sqlite3 *db_ = nullptr;
};

// Not thread-safe: the connection, its statements and the state are used from one thread (the front
// end's); other work that needs the tables opens its own Connection.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // The connection; the table files are attached as mailist, mailstat, maillog, mailsubs, mailschd
    // (and sendlist while a send list is open), so SQL names them unqualified.
    sqlite3 *handle() const { return db_; }

    // The list tables behind the engine-neutral seam: the table files of this connection, unless
    // another store (a PostgreSQL database) was put in their place.
    ListStore &store() const { return *store_; }
    void useStore(std::unique_ptr<ListStore> store);

    // --- state of the open database ------------------------------------------------------------
    std::string DBPath;        // the stored form of the folder ("%", "%/DB", a path)
    bool DatabaseOpen = false; // true after a successful OpenDatabase
    std::string DatabaseName = "Default Database";
    std::int64_t EntryCount = 0; // from DBInfo.ddt at open; the list view refreshes it
    bool DBIsExclusive = false;  // tables opened exclusively (fixed at open)
    bool StrictChangeDetection = false;
    // The group list as read from the folder at open (or last written): what this program added or
    // removed since is merged into the file's list, keeping another program's changes.
    std::vector<std::string> GroupsAtOpen;

    // The resolved folder of the open tables, ending with "/" (empty while none are open).
    const std::string &folder() const { return folder_; }
    std::string filePath(TableId t) const { return folder_ + tableDef(t).file; }

    // --- tables ---------------------------------------------------------------------------------
    // Closes the tables and points the connection at another folder (nothing is attached yet).
    void setFolder(const std::string &folder);
    // Attaches one table file of the folder and checks its table and fields; throws TableOpenError.
    // Reads the schema and one B-tree path only: opening never walks a table.
    void openTable(TableId t);
    bool tableOpen(TableId t) const;
    // All five in the order entries, statistics, mail log, group statistics, schedule; throws
    // TableOpenError at the first failure.
    void Opentables();
    // Detaches every table (the send list too); errors ignored.
    void Closetables();
    // Flushes the tables to disk (a WAL checkpoint); throws SqlError.
    void flush();

    // The entries table's record count, from SQL.
    std::int64_t countEntries() const;

    // Whether another program waits to write to the tables: a writer holds a shared lock on the
    // folder's wait file while its wait lasts, so that a long run ends its batch and lets it in
    // instead of filling the batch. A wait file that cannot be opened counts as a waiting writer.
    bool otherWriterWaiting();

    // --- send list (one at a time, attached as "sendlist") -------------------------------------
    bool sendListOpen() const { return !sendListFile_.empty(); }
    const std::string &sendListFile() const { return sendListFile_; }
    // Attaches the file (creating the table when create) exclusively; throws SqlError.
    void attachSendList(const std::string &file, bool create);
    void detachSendList();
    // Puts the open send list in write-ahead-log mode for the sent marks of a sending: each
    // e-mail's marks then commit with one write to the log (synced in groups by the send run) instead
    // of a journal made, synced and deleted. The send list is its own file and no transaction writes it
    // together with another table, so the super-journal's atomicity (which a WAL file does not take part in)
    // is not needed for it. Generation stays in rollback-journal mode, which writes the list once.
    void sendListForMarks();

    // The tables are about to be detached or the connection closed (another folder opened, a repair,
    // the end): whoever keeps the handle, a statement of it or a reader of its files lets them go.
    // ending() tells that the database itself goes away.
    using HookId = int;
    HookId onDisconnect(std::function<void()> fn);
    bool ending() const { return ending_; }
    void removeHook(HookId id);

    // --- hooks to the rest of the program (left empty where nobody listens) --------------------
    std::function<void(const std::string &folder)> AddPathToRecent; // recent-databases list
    std::function<void()> RecordTodayTotal;                         // statistics: today's total (-9)
    core::Notification<> HideSplashScreen;

private:
    void connect(const std::string &mainFile);
    static int busyHandler(void *self, int count);
    // Takes or drops this program's mark on the wait file (see otherWriterWaiting).
    void markWaiting(bool on);
    int waitFile();
    void attach(const std::string &schema, const std::string &path, bool create);
    void detach(const std::string &schema);

    sqlite3 *db_ = nullptr;
    std::unique_ptr<ListStore> store_;
    bool opening_ = false; // a table is being opened: lock retries instead of the request wait
    int waitFd_ = -1;      // the folder's wait file, opened when first needed
    bool waitMarked_ = false;
    std::string folder_;
    std::map<TableId, bool> open_;
    std::string sendListFile_;
    int nextHook_ = 1;
    std::map<int, std::function<void()>> disconnect_;
    bool ending_ = false;
    void announceDisconnect();
};

} // namespace orv::listdb
