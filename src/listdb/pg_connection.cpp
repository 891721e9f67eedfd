// The libpq connection: connecting with a password kept apart from the URI, bound parameters in
// text format, errors with their SQLSTATE. libpq is loaded on first use, so that a program that never
// reaches a server (most commands) does not load it and its TLS and login libraries at start.
#include "listdb/pg_connection.h"

#include "core/text.h"

#include <libpq-fe.h>

#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <vector>

namespace orv::listdb {

namespace {
// The libpq functions this file calls, resolved from the library when first needed.
#define ORV_LIBPQ_FUNCTIONS(X)                                                                               \
    X(PQbackendPID)                                                                                          \
    X(PQclear)                                                                                               \
    X(PQcmdStatus)                                                                                           \
    X(PQcmdTuples)                                                                                           \
    X(PQconnectdbParams)                                                                                     \
    X(PQconsumeInput)                                                                                        \
    X(PQerrorMessage)                                                                                        \
    X(PQexec)                                                                                                \
    X(PQexecParams)                                                                                          \
    X(PQfinish)                                                                                              \
    X(PQflush)                                                                                               \
    X(PQfname)                                                                                               \
    X(PQfreemem)                                                                                             \
    X(PQgetResult)                                                                                           \
    X(PQgetisnull)                                                                                           \
    X(PQgetlength)                                                                                           \
    X(PQgetvalue)                                                                                            \
    X(PQnfields)                                                                                             \
    X(PQnotifies)                                                                                            \
    X(PQntuples)                                                                                             \
    X(PQputCopyData)                                                                                         \
    X(PQputCopyEnd)                                                                                          \
    X(PQresultErrorField)                                                                                    \
    X(PQresultErrorMessage)                                                                                  \
    X(PQresultStatus)                                                                                        \
    X(PQserverVersion)                                                                                       \
    X(PQsetnonblocking)                                                                                      \
    X(PQsocket)                                                                                              \
    X(PQstatus)                                                                                              \
    X(PQtransactionStatus)

struct Libpq {
#define ORV_LIBPQ_FIELD(f) decltype(&::f) f = nullptr;
    ORV_LIBPQ_FUNCTIONS(ORV_LIBPQ_FIELD)
#undef ORV_LIBPQ_FIELD
};

const char *kLibpq = "libpq.so.5";

// Loads libpq once; a missing library or function throws, naming the package that provides it.
const Libpq &pq() {
    static std::once_flag once;
    static Libpq lib;
    static std::string failure;
    std::call_once(once, [] {
        void *handle = ::dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            failure = std::string("The PostgreSQL client library ") + kLibpq +
                      " could not be loaded (install the package libpq5): " + (why ? why : "unknown error");
            return;
        }
#define ORV_LIBPQ_RESOLVE(f)                                                                                 \
    if (failure.empty()) {                                                                                   \
        lib.f = reinterpret_cast<decltype(&::f)>(::dlsym(handle, #f));                                       \
        if (!lib.f)                                                                                          \
            failure = std::string("The PostgreSQL client library ") + kLibpq +                               \
                      " lacks " #f " (install a newer libpq5)";                                              \
    }
        ORV_LIBPQ_FUNCTIONS(ORV_LIBPQ_RESOLVE)
#undef ORV_LIBPQ_RESOLVE
    });
    if (!failure.empty())
        throw PgError(failure, "", false);
    return lib;
}
} // namespace

void PgResult::clear(pg_result *r) {
    pq().PQclear(r);
}

int PgResult::rows() const {
    return r_ ? pq().PQntuples(r_.get()) : 0;
}

int PgResult::columns() const {
    return r_ ? pq().PQnfields(r_.get()) : 0;
}

std::string PgResult::columnName(int col) const {
    return pq().PQfname(r_.get(), col);
}

bool PgResult::isNull(int row, int col) const {
    return pq().PQgetisnull(r_.get(), row, col) != 0;
}

std::string PgResult::text(int row, int col) const {
    return isNull(row, col) ? std::string()
                            : std::string(pq().PQgetvalue(r_.get(), row, col),
                                          static_cast<size_t>(pq().PQgetlength(r_.get(), row, col)));
}

std::int64_t PgResult::int64(int row, int col) const {
    return isNull(row, col) ? 0 : std::stoll(pq().PQgetvalue(r_.get(), row, col));
}

bool PgResult::boolean(int row, int col) const {
    return !isNull(row, col) && pq().PQgetvalue(r_.get(), row, col)[0] == 't';
}

std::int64_t PgResult::changes() const {
    const char *n = r_ ? pq().PQcmdTuples(r_.get()) : "";
    return *n ? std::stoll(n) : 0;
}

std::string PgResult::status() const {
    return r_ ? pq().PQcmdStatus(r_.get()) : "";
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
    conn_ = pq().PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_ || pq().PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = conn_ ? pq().PQerrorMessage(conn_) : "out of memory";
        // libpq ends its messages with a line break and may put a hint on a second line.
        msg = core::trim(core::oneLine(msg));
        pq().PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(msg, "", true);
    }
}

PgConnection::~PgConnection() {
    pq().PQfinish(conn_);
}

void PgConnection::fail(pg_result *r, const std::string &what) {
    const char *state = r ? pq().PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = r ? pq().PQresultErrorMessage(r) : pq().PQerrorMessage(conn_);
    if (msg.empty())
        msg = pq().PQerrorMessage(conn_);
    msg = core::trim(core::oneLine(msg));
    std::string code = state ? state : "";
    pq().PQclear(r);
    // Class 08 is a connection exception; a broken socket sets no SQLSTATE at all.
    bool lost = pq().PQstatus(conn_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code == "57P01";
    throw PgError(what.empty() ? msg : what + ": " + msg, code, lost);
}

PgResult PgConnection::exec(const std::string &sql, const std::vector<PgValue> &params) {
    settle();
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const PgValue &p : params)
        values.push_back(p ? p->c_str() : nullptr);
    pg_result *r = pq().PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
    ExecStatusType s = r ? pq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, "");
    countWrites(r);
    return PgResult(r);
}

void PgConnection::run(const std::string &sql) {
    settle();
    pg_result *r = pq().PQexec(conn_, sql.c_str());
    ExecStatusType s = r ? pq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        fail(r, "");
    countWrites(r);
    pq().PQclear(r);
}

int PgConnection::serverVersion() const {
    return pq().PQserverVersion(conn_);
}

std::string PgConnection::serverVersionText() {
    PgResult r = exec("SELECT version()");
    return r.text(0, 0);
}

bool PgConnection::inTransaction() const {
    PGTransactionStatusType t = pq().PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool PgConnection::transactionFailed() const {
    return pq().PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

bool PgConnection::alive() const {
    return !broken_ && pq().PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::countWrites(pg_result *r) {
    // The command tag names the statement and, for those that change rows, how many they changed
    // ("UPDATE 0" changed nothing); a TRUNCATE gives no count.
    const std::string_view tag = pq().PQcmdStatus(r);
    for (std::string_view verb : {"INSERT", "UPDATE", "DELETE", "MERGE", "COPY"})
        if (tag.substr(0, verb.size()) == verb) {
            const std::string_view rows = pq().PQcmdTuples(r);
            writes_ += !rows.empty() && rows != "0";
            return;
        }
    writes_ += tag == "TRUNCATE TABLE";
}

int PgConnection::backendPid() const {
    return pq().PQbackendPID(conn_);
}

std::vector<PgNotification> PgConnection::notifications() {
    std::vector<PgNotification> out;
    if (!alive())
        return out;
    if (pq().PQconsumeInput(conn_) != 1) {
        broken_ = true;
        return out;
    }
    while (PGnotify *n = pq().PQnotifies(conn_)) {
        out.push_back({n->relname, n->be_pid});
        pq().PQfreemem(n);
    }
    return out;
}

void PgConnection::copyIn(const std::string &sql, const std::string &data) {
    beginCopy(sql);
    // Sending fails only with the connection, whose error message tells why.
    if (!putRows(data))
        fail(nullptr, "");
    finishCopy();
}

void PgConnection::sendCopy(const std::string &sql, const std::string &data) {
    // Without blocking, libpq keeps what the socket does not take at once and hands it over on
    // each push(): the server reads rows as it stores them, so a blocking send would wait for most
    // of them to be stored.
    settle();
    beginCopy(sql);
    if (pq().PQsetnonblocking(conn_, 1) != 0)
        fail(nullptr, "");
    if (!putRows(data)) { // the connection broke (or the rows could not be held)
        pq().PQsetnonblocking(conn_, 0);
        fail(nullptr, "");
    }
    copyPending_ = true;
}

void PgConnection::push() {
    if (copyPending_)
        pq().PQflush(conn_); // a failure shows in settle()
}

void PgConnection::settle() {
    if (!copyPending_)
        return;
    copyPending_ = false;
    // What libpq still holds goes out first, waiting for the socket as needed (PQflush reads what
    // the server says meanwhile); then back to blocking mode for the answer.
    const int socket = pq().PQsocket(conn_);
    while (pq().PQflush(conn_) == 1) {
        pollfd p{socket, POLLOUT | POLLIN, 0};
        ::poll(&p, 1, -1);
    }
    pq().PQsetnonblocking(conn_, 0);
    finishCopy();
}

void PgConnection::discardPending() {
    try {
        settle();
    } catch (const PgError &) {
        // The caller undoes what the rows belonged to.
    }
}

void PgConnection::beginCopy(const std::string &sql) {
    pg_result *r = pq().PQexec(conn_, sql.c_str());
    if (!r || pq().PQresultStatus(r) != PGRES_COPY_IN)
        fail(r, "");
    pq().PQclear(r);
}

bool PgConnection::putRows(const std::string &data) {
    return pq().PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) == 1 &&
           pq().PQputCopyEnd(conn_, nullptr) == 1;
}

void PgConnection::finishCopy() {
    pg_result *r = pq().PQgetResult(conn_);
    const bool ok = r && pq().PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        while (pg_result *more = pq().PQgetResult(conn_))
            pq().PQclear(more);
        fail(r, "");
    }
    countWrites(r);
    pq().PQclear(r);
    while (pg_result *more = pq().PQgetResult(conn_))
        pq().PQclear(more);
}

} // namespace orv::listdb
