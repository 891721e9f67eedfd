// A private PostgreSQL 15 server for tests: a cluster made by initdb in a temporary folder, the
// server listening on 127.0.0.1 only on a free port (its socket in that folder), one password role
// that owns a fresh database per test. As root (CI) the server runs as "nobody", since initdb and
// postgres refuse root. A missing server makes the constructor throw, so the test fails rather than
// skips. The server stops with the object, or with the test process if that dies first.
//
//   orv::test::Postgres &pg = orv::test::sharedPostgres();   // one server per test process
//   std::string uri = pg.newDatabase();                       // postgresql://orvantis@127.0.0.1:port/dbN
#pragma once

#include "support/server_process.h"
#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace orv::test {

class Postgres {
public:
    Postgres();
    ~Postgres();
    Postgres(const Postgres &) = delete;
    Postgres &operator=(const Postgres &) = delete;

    int port() const { return port_; }
    static const char *user() { return "orvantis"; }
    static const char *password() { return "list-keeper"; }
    // A new empty database owned by user(); its connection URI (without the password).
    std::string newDatabase();
    // The URI of a database of this server (without the password).
    std::string uri(const std::string &database) const;
    // The same with the password in it, for tests that do not go through the keyring.
    std::string uriWithPassword(const std::string &database) const;
    std::string log() const { return dir_.read("postgres.log"); }

    // Stops the server (fast shutdown: open connections are closed) and starts it again on the same
    // port, keeping its databases.
    void stop();
    void start();
    bool running() const { return pid_ > 0; }

private:
    bool launch();

    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    ServerUser runAs_;
    int databases_ = 0;
};

// The one server of this test process, started when first asked for and stopped at exit.
Postgres &sharedPostgres();

} // namespace orv::test
