// Starts the orvantis binary as a child process (fork and exec), without a shell in between, so
// that a signal sent to the process id reaches the program itself.
#include "support/cli_process.h"

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

namespace {
void redirect(int fd, const std::string &file, int flags) {
    int f = ::open(file.empty() ? "/dev/null" : file.c_str(), flags, 0644);
    if (f >= 0) {
        ::dup2(f, fd);
        ::close(f);
    }
}
} // namespace

pid_t startOrvantis(const std::string &home, const std::vector<std::string> &args, const std::string &outFile,
                    const std::string &errFile) {
    std::vector<std::string> all{ORV_BINARY};
    if (!home.empty()) {
        all.push_back("--home");
        all.push_back(home);
    }
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        redirect(0, "", O_RDONLY);
        redirect(1, outFile, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, errFile, O_WRONLY | O_CREAT | O_TRUNC);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int waitOrvantis(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orv::test
