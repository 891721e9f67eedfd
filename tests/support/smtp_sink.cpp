// The aiosmtpd sink's C++ side: starts the script, reads its port, reads back what it recorded.
#include "support/smtp_sink.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orv::test {

namespace {
// A file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
bool exists(const std::string &path) {
    return ::access(path.c_str(), F_OK) == 0;
}
// Zero-padded to six digits, e.g. 7 gives "000007", the stem of the sink's record files.
std::string numbered(size_t n) {
    char b[16];
    std::snprintf(b, sizeof b, "%06zu", n);
    return b;
}
} // namespace

SmtpSink::SmtpSink(SinkOptions options) : options_(std::move(options)) {
    std::vector<std::string> args = {"/usr/bin/python3", ORV_SMTP_SINK_SCRIPT, "--folder", dir_.path()};
    // security indexes this table, so it must be 0 to 3 in this order.
    const char *modes[] = {"plain", "starttls", "tls", "silent"};
    args.insert(args.end(), {"--mode", modes[options_.security]});
    if (!options_.user.empty())
        args.insert(args.end(), {"--auth", options_.user + ":" + options_.password});
    // Each list entry becomes its own flag pair, e.g. refuse {"a", "b"} gives "--refuse a --refuse
    // b".
    for (const auto &[flag, list] : {std::pair{"--refuse", &options_.refuse},
                                     {"--defer", &options_.defer},
                                     {"--refuse-data", &options_.refuseAtData},
                                     {"--drop", &options_.drop}})
        for (const auto &r : *list)
            args.insert(args.end(), {flag, r});
    if (options_.loginOnly)
        args.push_back("--login-only");
    if (!options_.recordBytes)
        args.push_back("--no-record");

    // The pipe carries the script's stdout. O_CLOEXEC keeps both ends out of the exec'd script,
    // except the dup2 copy on fd 1, which does not inherit the flag.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string errPath = dir_.file("sink.stderr");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        // stderr goes to sink.stderr, truncated at start, and is read back into the exception when
        // startup fails.
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, 2);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line is "PORT n"; anything else (or nothing within 20 s) means it did not start.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 200 ms slices until a newline arrives, the pipe ends, or 20 s pass.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char b[64];
            ssize_t n = ::read(out[0], b, sizeof b);
            // EOF or a read error means the script closed its stdout or exited, so waiting stops.
            if (n <= 0)
                break;
            line.append(b, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    // rfind at position 0 tests only whether the line starts with "PORT ".
    if (line.rfind("PORT ", 0) != 0) {
        stop();
        throw std::runtime_error("the SMTP sink (/usr/bin/python3 with aiosmtpd) did not start: " +
                                 slurp(errPath));
    }
    // stoi parses the digits after "PORT " and stops at the newline.
    port_ = std::stoi(line.substr(5));
}

SmtpSink::~SmtpSink() {
    stop();
}

// Sends SIGTERM and blocks until the script exits. Resetting pid_ makes later calls, and the
// destructor, do nothing.
void SmtpSink::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

// Counts consecutive .env files from 000001 upward; the first gap ends the count.
size_t SmtpSink::messageCount() const {
    size_t n = 0;
    while (exists(dir_.file(numbered(n + 1) + ".env")))
        ++n;
    return n;
}

std::vector<ReceivedMail> SmtpSink::messages() const {
    std::vector<ReceivedMail> out;
    size_t n = messageCount();
    for (size_t i = 1; i <= n; ++i) {
        ReceivedMail m;
        // The .env lines are MAIL FROM, the TLS flag ("1" means TLS), the authenticated user, then
        // one RCPT TO per remaining line.
        std::istringstream env(slurp(dir_.file(numbered(i) + ".env")));
        std::string tls;
        std::getline(env, m.mailFrom);
        std::getline(env, tls);
        std::getline(env, m.authUser);
        m.tls = tls == "1";
        for (std::string r; std::getline(env, r);)
            m.rcptTo.push_back(r);
        // Without recordBytes the .eml files are not read, and bytes stays empty.
        if (options_.recordBytes)
            m.bytes = slurp(dir_.file(numbered(i) + ".eml"));
        out.push_back(std::move(m));
    }
    return out;
}

// Rechecks every 20 ms and returns true as soon as at least n messages are recorded; a timeout of
// zero or less checks once.
bool SmtpSink::waitForMessages(size_t n, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (messageCount() < n) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A missing or empty connections file gives 0.
int SmtpSink::connections() const {
    std::string c = slurp(dir_.file("connections"));
    return c.empty() ? 0 : std::stoi(c);
}

} // namespace orv::test
