// fork/exec of the submission program with its input and error output on pipes, polled together so
// a program that writes much to stderr before reading its input cannot dead-lock the sender.
#include "outgoing/mail/submission.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orv::outgoing {

// Splits on spaces and tabs outside double quotes and drops the quote characters, with no
// backslash escapes; `/usr/sbin/sendmail -t "-F My List"` gives the three words
// `/usr/sbin/sendmail`, `-t` and `-F My List`, and `""` gives one empty word.
std::vector<std::string> splitCommand(const std::string &command) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(cur);
    return words;
}

// Success needs the program to exit with status 0 after it took every byte. The first word goes to
// execv unchanged, so it must be a path, since execv does no PATH search.
SubmissionResult runSubmission(const std::string &command, const std::string &message) {
    std::vector<std::string> words = splitCommand(command);
    if (words.empty())
        return {false, "No mail submission program is set (SendmailCommand)"};
    // `in` feeds the program's stdin, `err` collects its stderr and `exec` reports a failed exec.
    // O_CLOEXEC keeps every end the child does not dup out of the started program.
    int in[2], err[2], exec[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {false, std::string("pipe: ") + std::strerror(errno)};
    if (::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(exec, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {false, std::string("pipe: ") + std::strerror(errno)};
    }
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // dup2 gives fds 0 and 2 without O_CLOEXEC, so only they survive the exec; stdout goes to
    // /dev/null and is not read.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(err[1], 2);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        int e = errno; // tells the parent why exec failed (the pipe closes on a successful exec)
        (void)!::write(exec[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    ::close(exec[1]);
    // The child's ends are closed first so that, once the program exits, reads on `err` and `exec`
    // see end of file.
    if (pid < 0) {
        ::close(in[1]);
        ::close(err[0]);
        ::close(exec[0]);
        return {false, std::string("fork: ") + std::strerror(errno)};
    }
    int execErrno = 0;
    // This blocks until the exec pipe closes on a successful exec, when read returns 0, or until
    // the child writes its errno.
    bool execFailed = ::read(exec[0], &execErrno, sizeof execErrno) == sizeof execErrno;
    ::close(exec[0]);

    // A program that exits without reading must not kill us with SIGPIPE.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    // SIGPIPE is blocked for this thread only, so a write to a program that closed its input fails
    // with EPIPE instead.
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    std::string errors;
    size_t written = 0;
    int inFd = in[1];
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    // When there is nothing to send, stdin is closed at once so the program sees end of input.
    if (execFailed || message.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool errOpen = true;
    // Both pipes are polled until stdin is fully written or closed and stderr reaches end of file,
    // so neither pipe fills while the other is awaited.
    while (inFd >= 0 || errOpen) {
        pollfd fds[2];
        int n = 0;
        if (errOpen)
            fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0)
            fds[n++] = {inFd, POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].fd == err[0] && fds[i].revents) {
                char buf[4096];
                ssize_t r = ::read(err[0], buf, sizeof buf);
                if (r > 0)
                    errors.append(buf, static_cast<size_t>(r));
                else if (r == 0 || errno != EINTR)
                    errOpen = false;
            } else if (fds[i].fd == inFd && fds[i].revents) {
                ssize_t w = ::write(inFd, message.data() + written, message.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // EAGAIN means the pipe is full and the rest waits for the next POLLOUT; any other
                // error, such as EPIPE, stops writing.
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == message.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
            }
        }
    }
    if (inFd >= 0)
        ::close(inFd);
    ::close(err[0]);
    timespec zero{0, 0};
    // Any SIGPIPE left pending is consumed before the old mask returns, so it is not delivered
    // later.
    while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (execFailed)
        return {false, "The mail submission program " + words[0] +
                           " could not be started: " + std::strerror(execErrno)};
    // Trailing newlines, carriage returns and spaces go, so "No recipients\n" with exit status 1
    // becomes "No recipients (exit status 1)".
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r' || errors.back() == ' '))
        errors.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // Exit status 0 still fails when the program closed its input before reading the whole
        // message.
        if (written < message.size())
            return {false, words[0] + " did not read the whole message"};
        return {true, ""};
    }
    std::string why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "stopped by signal " + std::to_string(WTERMSIG(status));
    return {false, errors.empty() ? words[0] + " failed (" + why + ")" : errors + " (" + why + ")"};
}

} // namespace orv::outgoing
