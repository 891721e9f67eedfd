// Prepared statements, one-shot execution and the transaction guard.
#include "listdb/sql.h"

#include <atomic>
#include <utility>

namespace orv::listdb {

// With a null connection, the message and code come from rc alone; otherwise they come from the
// connection, extended code included. For example, what "insert" and a constraint failure give
// "insert: UNIQUE constraint failed: ...".
void check(sqlite3 *db, int rc, std::string_view what) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!what.empty())
        msg = std::string(what) + ": " + msg;
    throw SqlError(db ? sqlite3_extended_errcode(db) : rc, msg);
}

// sqlite3_exec runs each statement in the string in turn and stops at the first failure. Its error
// text is allocated by SQLite and must be freed with sqlite3_free.
void exec(sqlite3 *db, const std::string &sql) {
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqlError(sqlite3_extended_errcode(db), msg);
    }
}

// The explicit length lets a string_view that is not null-terminated be prepared. On failure the
// partial statement is finalized before check throws, so the destructor never runs on it.
Statement::Statement(sqlite3 *db, std::string_view sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        check(db, rc);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// The moved-from object is left holding no statement, so its destructor finalizes nothing.
Statement::Statement(Statement &&o) noexcept
    : db_(o.db_), stmt_(std::exchange(o.stmt_, nullptr)), used_(std::exchange(o.used_, true)) {}

// The current statement is finalized before the other's is taken; a self-move is skipped so it is
// not finalized while still in use.
Statement &Statement::operator=(Statement &&o) noexcept {
    if (this != &o) {
        sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = std::exchange(o.stmt_, nullptr);
        used_ = std::exchange(o.used_, true);
    }
    return *this;
}

Statement &Statement::bind(int pos, std::int64_t v) {
    used_ = true;
    check(db_, sqlite3_bind_int64(stmt_, pos, v));
    return *this;
}
Statement &Statement::bind(int pos, double v) {
    used_ = true;
    check(db_, sqlite3_bind_double(stmt_, pos, v));
    return *this;
}
Statement &Statement::bind(int pos, std::string_view v) {
    used_ = true;
    check(db_, sqlite3_bind_text64(stmt_, pos, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}
// SQLITE_STATIC makes SQLite read the caller's buffer on every step instead of copying it, unlike
// bind, which passes SQLITE_TRANSIENT.
Statement &Statement::bindNoCopy(int pos, std::string_view v) {
    used_ = true;
    check(db_, sqlite3_bind_text64(stmt_, pos, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}
Statement &Statement::bind(int pos, std::nullptr_t) {
    used_ = true;
    check(db_, sqlite3_bind_null(stmt_, pos));
    return *this;
}
Statement &Statement::bindBlob(int pos, const void *data, int size) {
    used_ = true;
    check(db_, sqlite3_bind_blob(stmt_, pos, data, size, SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    used_ = true;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(db_, rc);
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

// used_ starts true, so the first reset always runs. Later, a reset with no step or bind since the
// last one makes no SQLite calls. Clearing bindings sets every parameter back to NULL.
void Statement::reset() {
    if (!used_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    used_ = false;
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
std::string Statement::columnName(int col) const {
    const char *n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
}
bool Statement::isNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
std::int64_t Statement::getInt64(int col) const {
    return sqlite3_column_int64(stmt_, col);
}
double Statement::getDouble(int col) const {
    return sqlite3_column_double(stmt_, col);
}
// The length comes from sqlite3_column_bytes, called after the text conversion, so bytes after an
// embedded NUL are kept.
std::string Statement::getText(int col) const {
    const unsigned char *t = sqlite3_column_text(stmt_, col);
    if (!t)
        return {};
    return std::string(reinterpret_cast<const char *>(t),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}
std::optional<std::string> Statement::getOptText(int col) const {
    if (isNull(col))
        return std::nullopt;
    return getText(col);
}

std::optional<std::int64_t> queryInt(sqlite3 *db, std::string_view sql) {
    Statement st(db, sql);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.getInt64(0);
}

namespace {
// Atomic so that each savepoint gets its own name (orv_sp1, orv_sp2, ...) even across threads and
// connections.
std::atomic<int> savepointCounter{0};
}

// An autocommit value of 0 means a transaction is already open, so this guard nests as a
// savepoint. Otherwise BEGIN IMMEDIATE takes the write lock at once instead of at the first write.
Transaction::Transaction(sqlite3 *db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
    if (nested_) {
        savepoint_ = "orv_sp" + std::to_string(++savepointCounter);
        exec(db_, "SAVEPOINT " + savepoint_);
    } else {
        exec(db_, "BEGIN IMMEDIATE");
    }
}

// ROLLBACK TO undoes the savepoint's changes but keeps it, and RELEASE then drops it, leaving the
// outer transaction running. The autocommit test skips ROLLBACK when SQLite has already ended the
// transaction itself.
Transaction::~Transaction() {
    if (done_)
        return;
    // Errors here cannot be reported: the transaction is abandoned either way.
    if (nested_) {
        sqlite3_exec(db_, ("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_).c_str(), nullptr, nullptr,
                     nullptr);
    } else if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// RELEASE folds a nested guard's changes into the outer transaction. done_ is set only once the
// statement succeeds.
void Transaction::commit() {
    exec(db_, nested_ ? "RELEASE " + savepoint_ : std::string("COMMIT"));
    done_ = true;
}

} // namespace orv::listdb
