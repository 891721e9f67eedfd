// A thin RAII layer over SQLite prepared statements: bind by position, step, read columns, and a
// transaction guard that nests as savepoints. Every value reaches SQL through a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::listdb {

// An engine failure: the SQLite result code (extended codes kept) and its message.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string &message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }

private:
    int code_;
};

// Throws SqlError for a result code other than OK/ROW/DONE, with the connection's message.
void check(sqlite3 *db, int rc, std::string_view what = {});

// Runs statements without parameters (DDL, pragmas); throws SqlError.
void exec(sqlite3 *db, const std::string &sql);

// Not thread-safe: a statement belongs to the thread of its connection.
class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Positions count from 1, as in SQLite.
    Statement &bind(int pos, std::int64_t v);
    Statement &bind(int pos, int v) { return bind(pos, static_cast<std::int64_t>(v)); }
    Statement &bind(int pos, long long v) { return bind(pos, static_cast<std::int64_t>(v)); }
    Statement &bind(int pos, bool v) { return bind(pos, static_cast<std::int64_t>(v ? 1 : 0)); }
    Statement &bind(int pos, double v);
    Statement &bind(int pos, std::string_view v);
    Statement &bind(int pos, const std::string &v) { return bind(pos, std::string_view(v)); }
    Statement &bind(int pos, const char *v) { return bind(pos, std::string_view(v)); }
    Statement &bind(int pos, std::nullptr_t);
    Statement &bindBlob(int pos, const void *data, int size);
    // Binds text without copying it: it must stay as it is until the statement is reset (for the
    // statements a long run repeats per request).
    Statement &bindNoCopy(int pos, std::string_view v);
    template <class T> Statement &bind(int pos, const std::optional<T> &v) {
        return v ? bind(pos, *v) : bind(pos, nullptr);
    }
    // Binds the arguments to positions 1, 2, ...
    template <class... A> Statement &bindAll(const A &...args) {
        int pos = 0;
        (bind(++pos, args), ...);
        return *this;
    }
    // The same without copying the texts (std::string arguments), which must stay as they are until
    // the statement is reset: for the writes a long run repeats per request.
    template <class... A> Statement &bindAllNoCopy(const A &...args) {
        int pos = 0;
        (bindKept(++pos, args), ...);
        return *this;
    }

    // True while a row is available; false when done. Throws SqlError.
    bool step();
    // Steps to the end (for statements that return no rows).
    void run();
    // Ready to run again with new bindings (nothing to do when neither stepped nor bound since).
    void reset();

    int columnCount() const;
    std::string columnName(int col) const;
    bool isNull(int col) const;
    std::int64_t getInt64(int col) const;
    int getInt(int col) const { return static_cast<int>(getInt64(col)); }
    bool getBool(int col) const { return getInt64(col) != 0; }
    double getDouble(int col) const;
    std::string getText(int col) const; // NULL gives ""
    std::optional<std::string> getOptText(int col) const;

    // Whatever is done through it counts as a use of the statement.
    sqlite3_stmt *raw() const {
        used_ = true;
        return stmt_;
    }

private:
    Statement &bindKept(int pos, const std::string &v) { return bindNoCopy(pos, v); }
    template <class T> Statement &bindKept(int pos, const T &v) { return bind(pos, v); }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    mutable bool used_ = true; // stepped or bound since the last reset
};

// One value of a one-row query (count, max, pragma); nullopt when no row or NULL.
std::optional<std::int64_t> queryInt(sqlite3 *db, std::string_view sql);

// BEGIN IMMEDIATE, or a savepoint inside a running transaction; rolled back unless commit() ran.
class Transaction {
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    sqlite3 *db_;
    bool nested_;
    bool done_ = false;
    std::string savepoint_;
};

} // namespace orv::listdb
