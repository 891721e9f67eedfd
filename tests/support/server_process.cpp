// Starting the test servers' processes: ports, the user they run as, their output.
#include "support/server_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

// When not root, the server runs as this process's effective user and group, and own() does
// nothing. As root it runs as nobody, and throws with the server's name when there is no such
// user.
ServerUser ServerUser::forServer(const std::string &server) {
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid()};
    const passwd *pw = ::getpwnam("nobody");
    if (!pw)
        throw std::runtime_error("no user nobody to run " + server + " as");
    return {pw->pw_uid, pw->pw_gid};
}

void ServerUser::own(const std::string &path) const {
    // The chown result is ignored; the (void)! form silences the unused-result warning.
    if (::geteuid() == 0)
        (void)!::chown(path.c_str(), uid, gid);
}

// Binding port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed before returning, so another process can take the port first.
int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    ::close(fd);
    return ntohs(a.sin_port);
}

pid_t spawnProgram(std::vector<std::string> args, const std::string &output, const SpawnOptions &options) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // If the output file cannot be opened, the child keeps the parent's stdout and stderr.
        int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        if (options.ownProcessGroup)
            ::setpgid(0, 0);
        // Supplementary groups and the gid are dropped before setuid, since afterwards the process
        // could no longer change them. Any failure exits with 126 before exec.
        if (options.as && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(options.as->gid) != 0 ||
             ::setuid(options.as->uid) != 0))
            ::_exit(126);
        // Set after setuid, which clears it.
        if (options.deathSignal)
            ::prctl(PR_SET_PDEATHSIG, options.deathSignal);
        // argv points into the child's own args, which stay alive until execvp replaces the
        // process.
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // In the parent this is the child's pid, or -1 when fork failed.
    return pid;
}

int runProgram(std::vector<std::string> args, const std::string &output, const SpawnOptions &options) {
    const pid_t pid = spawnProgram(std::move(args), output, options);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orv::test
