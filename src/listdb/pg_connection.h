// PostgreSQL through libpq: one connection, its results, and statements whose values always travel
// as bound parameters ($1, $2, ...), never inside the SQL text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

struct pg_conn;
struct pg_result;

namespace orv::listdb {

// A server or connection failure: the SQLSTATE when the server gave one ("" otherwise).
class PgError : public std::runtime_error {
public:
    PgError(const std::string &message, std::string sqlState, bool connectionLost)
        : std::runtime_error(message), sqlState_(std::move(sqlState)), lost_(connectionLost) {}
    const std::string &sqlState() const { return sqlState_; }
    // Another transaction got in the way (serialisation failure, deadlock): run the work again.
    bool retryable() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }
    // The connection is gone (server stopped or restarted, network): the next request reconnects.
    bool connectionLost() const { return lost_; }

private:
    std::string sqlState_;
    bool lost_;
};

// A parameter value: text in PostgreSQL's text format, or NULL.
using PgValue = std::optional<std::string>;
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) PgValue pgValue(T v) {
    return std::to_string(v);
}
inline PgValue pgValue(bool v) {
    return std::string(v ? "t" : "f");
}
inline PgValue pgValue(std::string v) {
    return v;
}

// A notification of a channel this connection listens on, and the server process that sent it.
struct PgNotification {
    std::string channel;
    int senderPid = 0;
};

class PgResult {
public:
    explicit PgResult(pg_result *r = nullptr) : r_(r, &clear) {}
    int rows() const;
    int columns() const;
    std::string columnName(int col) const;
    bool isNull(int row, int col) const;
    std::string text(int row, int col) const;   // NULL gives ""
    std::int64_t int64(int row, int col) const; // NULL gives 0
    bool boolean(int row, int col) const;
    // The number of rows an INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;
    // The command tag ("INSERT 0 1", "COMMIT"; a COMMIT of a failed transaction answers "ROLLBACK").
    std::string status() const;

private:
    static void clear(pg_result *r);
    std::unique_ptr<pg_result, void (*)(pg_result *)> r_;
};

// Not thread-safe: a connection belongs to one thread.
class PgConnection {
public:
    // uri: a postgresql:// URI or key=value string; password: given apart so that it never has to
    // be part of a stored text (empty: none, or libpq's own sources). Throws PgError.
    PgConnection(const std::string &uri, const std::string &password = {});
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // One statement with its values bound; throws PgError.
    PgResult exec(const std::string &sql, const std::vector<PgValue> &params = {});
    // Statements without parameters, several separated by ";" (schema, BEGIN/COMMIT).
    void run(const std::string &sql);
    // The server's version number (150018 for 15.18) and its version text.
    int serverVersion() const;
    std::string serverVersionText();
    // Inside a transaction block (also a failed one)?
    bool inTransaction() const;
    // Inside a transaction block that a failed statement ended (only ROLLBACK is taken).
    bool transactionFailed() const;
    // False once the connection broke.
    bool alive() const;

    // COPY ... FROM STDIN with the rows given in COPY's text format; throws PgError.
    void copyIn(const std::string &sql, const std::string &data);
    // The same without waiting for the server to store the rows, so that the caller goes on
    // meanwhile; the rows are then under way until the next statement or settle().
    void sendCopy(const std::string &sql, const std::string &data);
    // Hands more of the rows under way to the socket, as far as it takes them without waiting; call
    // it now and then while they are under way.
    void push();
    // Waits for the rows under way to be stored; throws PgError if they failed.
    void settle();
    // Waits for rows under way and drops their failure, before undoing what they belonged to.
    void discardPending();

    // The statements through this connection that changed rows so far (a mark, not a row count).
    std::int64_t writes() const { return writes_; }
    // The server process of this connection (the sender of its own notifications).
    int backendPid() const;
    // The notifications (LISTEN) that arrived so far, read without waiting. A connection found
    // broken meanwhile answers none and is no longer alive().
    std::vector<PgNotification> notifications();

private:
    [[noreturn]] void fail(pg_result *r, const std::string &what);
    void countWrites(pg_result *r);
    void beginCopy(const std::string &sql);
    bool putRows(const std::string &data);
    void finishCopy();
    pg_conn *conn_ = nullptr;
    std::int64_t writes_ = 0;
    bool broken_ = false;      // reading the connection's input failed
    bool copyPending_ = false; // sendCopy's answer not yet read
};

// Runs work() in a transaction of its own: committed when it returns, rolled back when it throws (a
// connection that broke meanwhile needs no rollback: the server drops the transaction itself).
template <class Work> auto pgTransaction(PgConnection &c, Work work) {
    c.run("BEGIN");
    try {
        auto result = work();
        c.run("COMMIT");
        return result;
    } catch (...) {
        if (c.alive())
            try {
                c.run("ROLLBACK");
            } catch (const PgError &) {
                // Broken while rolling back: as above.
            }
        throw;
    }
}

} // namespace orv::listdb
