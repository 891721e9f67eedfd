// The PostgreSQL fixture: initdb as an unprivileged user, the server in the foreground on a free
// port of 127.0.0.1, readiness through libpq's ping, a fresh database per test, stop and restart.
#include "support/postgres.h"

#include "support/server_process.h"

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace orv::test {

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

} // namespace

Postgres::Postgres() {
    if (::access((kBin + "postgres").c_str(), X_OK) != 0)
        throw std::runtime_error("PostgreSQL 15 is not installed (Debian package postgresql-15)");
    runAs_ = ServerUser::forServer("PostgreSQL");
    dir_.write("pwfile", std::string(password()) + "\n");
    runAs_.own(dir_.path());
    runAs_.own(dir_.file("pwfile"));
    if (runProgram({kBin + "initdb", "-D", dir_.file("data"), "-U", user(), "--pwfile=" + dir_.file("pwfile"),
                    "--auth=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync",
                    "--no-instructions"},
                   dir_.file("initdb.log"), {&runAs_}) != 0)
        throw std::runtime_error("initdb failed: " + dir_.read("initdb.log"));
    // A free port may be taken before the server binds it: then try others.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freeLoopbackPort();
        if (launch())
            return;
    }
    throw std::runtime_error("PostgreSQL did not start: " + log());
}

Postgres::~Postgres() {
    stop();
}

bool Postgres::launch() {
    // TCP on 127.0.0.1 only, no Unix socket; durability is not what the tests measure, unless
    // ORV_PG_DURABLE is set (a benchmark measuring the server as an operator runs it). Immediate
    // shutdown when the test process ends, even one that crashed.
    std::vector<std::string> args = {kBin + "postgres",
                                     "-D",
                                     dir_.file("data"),
                                     "-p",
                                     std::to_string(port_),
                                     "-c",
                                     "listen_addresses=127.0.0.1",
                                     "-c",
                                     "unix_socket_directories="};
    if (!std::getenv("ORV_PG_DURABLE"))
        args.insert(args.end(), {"-c", "fsync=off", "-c", "full_page_writes=off"});
    pid_ = spawnProgram(args, dir_.file("postgres.log"), {&runAs_, SIGQUIT});
    const std::string ping =
        "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres connect_timeout=2";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (PQping(ping.c_str()) == PQPING_OK)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    return false;
}

void Postgres::start() {
    if (pid_ <= 0 && !launch())
        throw std::runtime_error("PostgreSQL did not start again: " + log());
}

void Postgres::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGINT); // fast shutdown: sessions are ended, the data is kept
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string Postgres::uri(const std::string &database) const {
    return std::string("postgresql://") + user() + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string Postgres::uriWithPassword(const std::string &database) const {
    return std::string("postgresql://") + user() + ":" + password() + "@127.0.0.1:" + std::to_string(port_) +
           "/" + database;
}

std::string Postgres::newDatabase() {
    const std::string name = "orvtest" + std::to_string(++databases_);
    PgConn admin(PQconnectdb(uriWithPassword("postgres").c_str()), &PQfinish);
    if (PQstatus(admin.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot reach the test server: ") + PQerrorMessage(admin.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(admin.get(), ("CREATE DATABASE " + name).c_str()),
                                                    &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("cannot create a test database: ") +
                                 PQerrorMessage(admin.get()));
    return uri(name);
}

Postgres &sharedPostgres() {
    static Postgres server;
    return server;
}

} // namespace orv::test
