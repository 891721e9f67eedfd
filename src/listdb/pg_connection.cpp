// The libpq connection: connecting with a password kept apart from the URI, bound parameters in
// text format, errors with their SQLSTATE.
#include "listdb/pg_connection.h"

#include <libpq-fe.h>

#include <vector>

namespace orv::listdb {

void PgResult::clear(pg_result *r) {
    PQclear(r);
}

int PgResult::rows() const {
    return r_ ? PQntuples(r_.get()) : 0;
}

int PgResult::columns() const {
    return r_ ? PQnfields(r_.get()) : 0;
}

std::string PgResult::columnName(int col) const {
    return PQfname(r_.get(), col);
}

bool PgResult::isNull(int row, int col) const {
    return PQgetisnull(r_.get(), row, col) != 0;
}

std::string PgResult::text(int row, int col) const {
    return isNull(row, col) ? std::string()
                            : std::string(PQgetvalue(r_.get(), row, col),
                                          static_cast<size_t>(PQgetlength(r_.get(), row, col)));
}

std::int64_t PgResult::int64(int row, int col) const {
    return isNull(row, col) ? 0 : std::stoll(PQgetvalue(r_.get(), row, col));
}

bool PgResult::boolean(int row, int col) const {
    return !isNull(row, col) && PQgetvalue(r_.get(), row, col)[0] == 't';
}

std::int64_t PgResult::changes() const {
    const char *n = r_ ? PQcmdTuples(r_.get()) : "";
    return *n ? std::stoll(n) : 0;
}

std::string PgResult::status() const {
    return r_ ? PQcmdStatus(r_.get()) : "";
}

PgConnection::PgConnection(const std::string &uri, const std::string &password) {
    // The URI is expanded in place of dbname; the settings after it (and the password, when given)
    // override what it names: keywords are read in order and the last one wins.
    std::vector<const char *> keys = {"dbname", "client_encoding", "options", "fallback_application_name"};
    // No JIT compilation: the list's statements are short, and compiling one (which the planner
    // asks for once a table is large) takes longer than running it.
    std::vector<const char *> values = {uri.c_str(), "UTF8", "-c DateStyle=ISO -c TimeZone=UTC -c jit=off",
                                        "orvantis"};
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
            msg.pop_back();
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(msg, "", true);
    }
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

void PgConnection::fail(pg_result *r, const std::string &what) {
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    if (msg.empty())
        msg = PQerrorMessage(conn_);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
        msg.pop_back();
    std::string code = state ? state : "";
    PQclear(r);
    // Class 08 is a connection exception; a broken socket sets no SQLSTATE at all.
    bool lost = PQstatus(conn_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code == "57P01";
    throw PgError(what.empty() ? msg : what + ": " + msg, code, lost);
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<PgValue> &params) {
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const PgValue &p : params)
        values.push_back(p ? p->c_str() : nullptr);
    pg_result *r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0);
    ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, "");
    return PgResult(r);
}

void PgConnection::run(const std::string &sql) {
    pg_result *r = PQexec(conn_, sql.c_str());
    ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, "");
    PQclear(r);
}

int PgConnection::serverVersion() const {
    return PQserverVersion(conn_);
}

std::string PgConnection::serverVersionText() {
    PgResult r = exec("SELECT version()");
    return r.text(0, 0);
}

bool PgConnection::inTransaction() const {
    PGTransactionStatusType t = PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool PgConnection::transactionFailed() const {
    return PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

bool PgConnection::alive() const {
    return PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::copyIn(const std::string &sql, const std::string &data) {
    pg_result *r = PQexec(conn_, sql.c_str());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN)
        fail(r, "");
    PQclear(r);
    // Sending fails only with the connection, whose error message tells why.
    if (PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1 ||
        PQputCopyEnd(conn_, nullptr) != 1)
        fail(nullptr, "");
    r = PQgetResult(conn_);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        while (pg_result *more = PQgetResult(conn_))
            PQclear(more);
        fail(r, "");
    }
    PQclear(r);
    while (pg_result *more = PQgetResult(conn_))
        PQclear(more);
}

} // namespace orv::listdb
