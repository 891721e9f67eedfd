// What the fixtures of the test servers (PostgreSQL, Dovecot) share: the unprivileged user a server
// runs as, a free port of 127.0.0.1, and starting a program with its output in a file of the test.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace orv::test {

// The user a server runs as: this process's own, or "nobody" when the tests run as root (CI), since
// the servers refuse root. The files a server reads or writes are handed to it with own().
struct ServerUser {
    uid_t uid = 0;
    gid_t gid = 0;
    // Throws when the tests run as root and there is no user nobody (server names the server).
    static ServerUser forServer(const std::string &server);
    void own(const std::string &path) const;
};

// A port of 127.0.0.1 free at the moment (a server may find it taken: then it tries another).
int freeLoopbackPort();

struct SpawnOptions {
    const ServerUser *as = nullptr; // the user it runs as when the tests run as root
    int deathSignal = 0;            // sent to it when the test process ends, even by a crash
    bool ownProcessGroup = false;   // a process group of its own (signals then reach all its processes)
};

// Starts args[0] (a path, or a name looked up in PATH) with stdout and stderr appended to the file
// output; its pid.
pid_t spawnProgram(std::vector<std::string> args, const std::string &output,
                   const SpawnOptions &options = {});
// Runs it to its end: its exit status, -1 when a signal ended it.
int runProgram(std::vector<std::string> args, const std::string &output, const SpawnOptions &options = {});

} // namespace orv::test
