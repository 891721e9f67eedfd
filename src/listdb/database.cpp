// The connection of the list database: attaching and checking the table files, the send list,
// flushing, counts and the entries-table hooks.
#include "listdb/database.h"

#include "listdb/db_folder.h"
#include "listdb/sqlite_list_store.h"

#include <chrono>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace orv::listdb {

namespace {
int retryHandler(void *, int count) {
    if (count >= kLockRetries)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockWaitMs));
    return 1;
}

// A file path as an SQLite URI ("file:" + percent-encoded path), so "?" or "#" in a folder name
// stay part of the name.
std::string fileUri(const std::string &path, const char *mode) {
    static const char *hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=" + mode;
}

bool isEngineDamage(int code) {
    int p = code & 0xff;
    return p == SQLITE_CORRUPT || p == SQLITE_NOTADB;
}

// Once, before the engine's first connection: no memory statistics (nothing reads them), so an
// allocation takes no global lock and counts nothing; a few per cent of every request's work.
// Too late (the engine already started elsewhere) it changes nothing.
void configureEngine() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)done;
}
} // namespace

bool TableOpenError::damaged() const {
    return isEngineDamage(code_);
}
bool TableOpenError::busy() const {
    int p = code_ & 0xff;
    return p == SQLITE_BUSY || p == SQLITE_LOCKED;
}

void setLockRetries(sqlite3 *db) {
    sqlite3_busy_handler(db, retryHandler, nullptr);
}

sqlite3 *openFileConnection(const std::string &path, bool create, bool readOnly) {
    configureEngine();
    sqlite3 *db = nullptr;
    int flags = SQLITE_OPEN_URI | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (create && !readOnly)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(fileUri(path, readOnly ? "ro" : (create ? "rwc" : "rw")).c_str(), &db, flags,
                             nullptr);
    if (rc != SQLITE_OK) {
        SqlError err(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw err;
    }
    sqlite3_extended_result_codes(db, 1);
    setLockRetries(db);
    return db;
}

void closeConnection(sqlite3 *db) {
    if (db)
        sqlite3_close_v2(db);
}

sqlite3 *openSideReader(sqlite3 *db, const std::vector<std::string> &schemas) {
    sqlite3 *side = nullptr;
    if (sqlite3_open_v2(":memory:", &side, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(side);
        return nullptr;
    }
    Connection owned(side);
    sqlite3_extended_result_codes(side, 1);
    setLockRetries(side);
    try {
        for (const auto &schema : schemas) {
            const char *file = sqlite3_db_filename(db, schema.c_str());
            if (!file) // not attached there: the SQL cannot name it
                continue;
            Statement mode(db, "PRAGMA " + quoteIdent(schema) + ".locking_mode");
            if (!*file || (mode.step() && mode.getText(0) == "exclusive"))
                return nullptr;
            Statement st(side, "ATTACH DATABASE ? AS " + quoteIdent(schema));
            st.bind(1, fileUri(file, "ro"));
            st.run();
        }
    } catch (const SqlError &) {
        return nullptr;
    }
    return owned.release();
}

Database::Database() : store_(std::make_unique<SqliteListStore>(*this)) {
    connect("");
}

void Database::useStore(std::unique_ptr<ListStore> store) {
    store_ = store ? std::move(store) : std::make_unique<SqliteListStore>(*this);
}

void Database::connect(const std::string &mainFile) {
    configureEngine();
    sqlite3 *db = nullptr;
    int rc = SQLITE_CANTOPEN;
    if (!mainFile.empty()) {
        rc = sqlite3_open_v2(fileUri(mainFile, "rwc").c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) { // a folder that cannot be written: the tables are only read
            sqlite3_close(db);
            db = nullptr;
        }
    }
    if (rc != SQLITE_OK) {
        rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                             nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            throw SqlError(rc, "cannot start the database engine");
        }
    }
    if (db_) {
        announceDisconnect();
        sqlite3_close_v2(db_); // statements still cached elsewhere keep the old one until finalized
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // Savepoints (a statistics count inside a batch) keep their page copies in memory, not in a
    // temporary file written page by page.
    sqlite3_exec(db_, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, (std::string("PRAGMA main.synchronous=") + kSynchronous).c_str(), nullptr, nullptr,
                 nullptr);
    sqlite3_busy_handler(db_, busyHandler, this);
    // A transaction that ends has got its turn: this program no longer waits.
    sqlite3_commit_hook(
        db_,
        [](void *self) {
            static_cast<Database *>(self)->markWaiting(false);
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        db_, [](void *self) { static_cast<Database *>(self)->markWaiting(false); }, this);
}

// The wait of a request on the list connection: another program's batch ends well within it, so
// a writer waits for its turn instead of failing, and marks the wait file meanwhile so that the
// batch ends soon. Short steps keep the turn-taking quick. While a table is being opened, the
// connection uses the lock retries instead (a table that stays locked is "in use by another user").
int Database::busyHandler(void *self, int count) {
    auto *db = static_cast<Database *>(self);
    if (db->opening_)
        return retryHandler(nullptr, count);
    if (count * kRequestWaitStepMs >= kRequestWaitMs) {
        db->markWaiting(false);
        return 0;
    }
    if (count == 0)
        db->markWaiting(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(kRequestWaitStepMs));
    return 1;
}

int Database::waitFile() {
    if (waitFd_ < 0 && !folder_.empty())
        waitFd_ = ::open((folder_ + kWaitFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return waitFd_;
}

// Open file description locks: they belong to this descriptor only, so they neither meet SQLite's
// own locks nor vanish when another descriptor of the process closes.
void Database::markWaiting(bool on) {
    if (on == waitMarked_)
        return;
    int fd = waitFile();
    if (fd < 0)
        return;
    struct flock lock {};
    lock.l_type = on ? F_RDLCK : F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        waitMarked_ = on;
}

bool Database::otherWriterWaiting() {
    int fd = waitFile();
    if (fd < 0)
        return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

Database::~Database() {
    ending_ = true;
    announceDisconnect();
    Closetables();
    store_.reset(); // its statements before their connection
    sqlite3_close_v2(db_);
    if (waitFd_ >= 0)
        ::close(waitFd_);
}

void Database::attach(const std::string &schema, const std::string &path, bool create) {
    Statement st(db_, "ATTACH DATABASE ? AS " + quoteIdent(schema));
    st.bind(1, fileUri(path, create ? "rwc" : "rw"));
    st.run();
}

void Database::detach(const std::string &schema) {
    sqlite3_exec(db_, ("DETACH DATABASE " + quoteIdent(schema)).c_str(), nullptr, nullptr, nullptr);
}

void Database::setFolder(const std::string &folder) {
    Closetables();
    markWaiting(false);
    if (waitFd_ >= 0)
        ::close(waitFd_);
    waitFd_ = -1;
    folder_ = withSlash(folder);
    // The main database of the connection is a real file of the folder, so that a transaction over
    // several table files commits through a super-journal: all of its tables or none, even when the
    // program is killed. The file holds no table; it only names the super-journals.
    connect(folder_.empty() ? std::string() : folder_ + kCommitFile);
    // Applies to every database attached from now on.
    exec(db_, DBIsExclusive ? "PRAGMA locking_mode=EXCLUSIVE" : "PRAGMA locking_mode=NORMAL");
}

bool Database::tableOpen(TableId t) const {
    auto it = open_.find(t);
    return it != open_.end() && it->second;
}

void Database::openTable(TableId t) {
    const TableDef &def = tableDef(t);
    if (tableOpen(t))
        return;
    struct Opening { // a table that stays locked is reported after the lock retries
        bool &flag;
        explicit Opening(bool &f) : flag(f) { flag = true; }
        ~Opening() { flag = false; }
    } opening(opening_);
    std::string path = findTableFile(folder_, def.file);
    if (path.empty())
        throw TableOpenError(t, 0, "Table " + folder_ + def.file + " does not exist");
    const std::string schema = quoteIdent(def.schema);
    try {
        attach(def.schema, path, false);
    } catch (const SqlError &e) {
        throw TableOpenError(t, e.code(), e.what());
    }
    try {
        // Reading the file's schema page finds a damaged header, a foreign file or a lock held
        // elsewhere; the table's last row touches one path of its B-tree.
        {
            Statement found(db_, "SELECT count(*) FROM " + schema +
                                     ".sqlite_master WHERE type='table' AND name=?");
            found.bind(1, def.schema);
            found.step();
            if (found.getInt64(0) == 0)
                throw TableOpenError(t, 0, "Table " + std::string(def.schema) + " not found in " + path);
        }
        std::set<std::string> have;
        Statement info(db_, "PRAGMA " + schema + ".table_info(" + schema + ")");
        while (info.step())
            have.insert(info.getText(1));
        for (const auto &c : def.columns)
            if (!have.count(c.name))
                throw TableOpenError(t, 0, "Field " + std::string(c.name) + " not found in table " + path);
        {
            // The rollback journal, which the super-journal of a multi-table commit covers (a WAL
            // file does not). A file still in WAL use by an older program elsewhere stays in WAL.
            if (sqlite3_exec(db_, ("PRAGMA " + schema + ".journal_mode=" + kListJournalMode).c_str(), nullptr,
                             nullptr, nullptr) != SQLITE_OK) {
                int code = sqlite3_extended_errcode(db_);
                if (isEngineDamage(code))
                    throw SqlError(code, sqlite3_errmsg(db_));
            }
        }
        exec(db_, "PRAGMA " + schema + ".synchronous=" + kSynchronous);
        if (t == TableId::Entries) // see kEntriesCacheKiB
            exec(db_, "PRAGMA " + schema + ".cache_size=-" + std::to_string(kEntriesCacheKiB));
        if (DBIsExclusive) // take the file's lock now and keep it while the table is open
            exec(db_, "BEGIN EXCLUSIVE; COMMIT");
        Statement last(db_, "SELECT max(rowid) FROM " + schema + "." + schema);
        last.run();
    } catch (const SqlError &e) {
        detach(def.schema);
        throw TableOpenError(t, e.code(), e.what());
    } catch (...) {
        detach(def.schema);
        throw;
    }
    open_[t] = true;
}

void Database::Opentables() {
    for (TableId t : kOpenOrder)
        openTable(t);
}

void Database::Closetables() {
    announceDisconnect();
    detachSendList();
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    for (TableId t : kOpenOrder)
        if (tableOpen(t))
            detach(tableDef(t).schema);
    open_.clear();
}

void Database::flush() {
    for (TableId t : kOpenOrder) {
        if (!tableOpen(t))
            continue;
        int rc =
            sqlite3_wal_checkpoint_v2(db_, tableDef(t).schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // A reader elsewhere may hold the log: the data is safe in it, the checkpoint runs later.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
            check(db_, rc, "flush");
    }
}

std::int64_t Database::countEntries() const {
    return store_->countEntries("");
}

void Database::attachSendList(const std::string &file, bool create) {
    detachSendList();
    attach(kSendListSchema, file, create);
    try {
        exec(db_, std::string("PRAGMA ") + kSendListSchema + ".locking_mode=EXCLUSIVE");
        if (create)
            createTableIn(db_, kSendListSchema, TableId::SendList);
        Statement check(db_, std::string("SELECT count(*) FROM ") + kSendListSchema + ".sendlist");
        check.run(); // takes the file's lock, fails on a file without the table
    } catch (...) {
        detach(kSendListSchema);
        throw;
    }
    sendListFile_ = file;
}

void Database::sendListForMarks() {
    if (sendListFile_.empty())
        return;
    // Exclusive locking (set at attach) keeps the log's index in memory: no -shm file. NORMAL writes
    // each commit to the log without a sync: a mark survives a killed process at once and a power
    // loss once the send run has synced its group of marks (a checkpoint). A file that cannot change
    // its mode keeps its journal: the marks are as safe, only slower.
    const std::string schema = std::string("PRAGMA ") + kSendListSchema;
    sqlite3_exec(db_, (schema + ".journal_mode=WAL").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db_, (schema + ".synchronous=NORMAL").c_str(), nullptr, nullptr, nullptr);
}

void Database::detachSendList() {
    if (sendListFile_.empty())
        return;
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    detach(kSendListSchema);
    sendListFile_.clear();
}

Database::HookId Database::onDisconnect(std::function<void()> fn) {
    disconnect_[nextHook_] = std::move(fn);
    return nextHook_++;
}
void Database::announceDisconnect() {
    for (auto &[id, fn] : disconnect_)
        fn();
}
void Database::removeHook(HookId id) {
    disconnect_.erase(id);
}

} // namespace orv::listdb
