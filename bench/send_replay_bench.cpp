// One message to 5,000 recipients, one e-mail each, by `orvantis send` (the whole command: start-up,
// the send list, the mail log, the walk, the composer, libcurl, the sent marks) to a fast local sink,
// against the yardstick a user would reach for instead: a Python smtplib loop replaying the very same
// 5,000 messages (captured by the sink from a first sending) over one connection. The two take turns,
// five rounds each; the figure is the ratio of the medians (goal: 80% or better).
//
//   ./send_replay_bench [rounds]       the comparison
//   ./send_replay_bench --sink         only the sink: prints its port, serves until killed (for strace)
#include "fast_smtp_sink.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace orv::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kRecipients = 5000;

struct Took {
    double wall = 0, cpu = 0; // seconds; cpu: the program's user and system time
};

// Runs a program with its output to /dev/null (stderr to errFile); its wall and CPU time.
Took timed(const std::vector<std::string> &args, const std::string &errFile) {
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen(errFile.c_str(), "w", stderr);
        std::freopen("/dev/null", "r", stdin);
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed; see " + errFile);
    auto sec = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            sec(use.ru_utime) + sec(use.ru_stime)};
}

std::vector<std::string> orvantis(const std::string &home, std::vector<std::string> args) {
    args.insert(args.begin(), {ORV_BINARY, "--home", home});
    return args;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double loadAverage() {
    double l = 0;
    std::ifstream("/proc/loadavg") >> l;
    return l;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--sink") {
        FastSmtpSink sink;
        std::printf("PORT %d\n", sink.port());
        std::fflush(stdout);
        ::pause();
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path dir = fs::temp_directory_path() / ("orv-send-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string home = (dir / "home").string(), err = (dir / "stderr.txt").string();
    FastSmtpSink sink;

    // The home: SMTP settings for the sink, 5,000 subscribers, the message.
    for (const auto &[k, v] :
         std::vector<std::pair<std::string, std::string>>{{"SMTPEmail", "owner@example.org"},
                                                          {"SMTPName", "List Owner"},
                                                          {"SMTPHost", "127.0.0.1"},
                                                          {"SMTPPort", std::to_string(sink.port())},
                                                          {"Check4InternetConnection", "false"},
                                                          {"EmailMethod", "3"}})
        timed(orvantis(home, {"config", "set", k, v}), err);
    {
        std::ofstream list(dir / "list.txt");
        for (int i = 0; i < kRecipients; ++i)
            list << "reader" << i << "@example.com\n";
        std::ofstream(dir / "body.txt")
            << "Dear reader,\n\nthis month's news: the list grows, the meeting is on "
               "Friday, and the archive has moved.\n\nRegards,\nthe list owner\n";
    }
    timed(orvantis(home, {"--yes", "import", (dir / "list.txt").string(), "--group", "news"}), err);
    const std::vector<std::string> send =
        orvantis(home, {"send", "--subject", "Monthly news", "--body-file", (dir / "body.txt").string(),
                        "--all", "--per-email", "1", "--method", "3"});

    // The very same messages, captured from one sending, for the replay.
    sink.record(true);
    timed(send, err);
    sink.record(false);
    const std::vector<SinkMessage> captured = sink.takeMessages();
    if (captured.size() != kRecipients)
        throw std::runtime_error("captured " + std::to_string(captured.size()) + " messages");
    {
        std::ofstream out(dir / "messages.bin", std::ios::binary);
        for (const auto &m : captured)
            out << m.from << '\n' << m.to.at(0) << '\n' << m.bytes.size() << '\n' << m.bytes;
    }
    const std::vector<std::string> replay = {"/usr/bin/python3", ORV_REPLAY_SCRIPT,
                                             std::to_string(sink.port()), (dir / "messages.bin").string()};

    std::vector<double> ours, yardstick, ourCpu, theirCpu;
    for (int r = 0; r < rounds; ++r) {
        const double load = loadAverage();
        // Each round in the other order, so load changes fall on both.
        Took a, b;
        if (r % 2 == 0) {
            a = timed(send, err);
            b = timed(replay, err);
        } else {
            b = timed(replay, err);
            a = timed(send, err);
        }
        ours.push_back(a.wall);
        yardstick.push_back(b.wall);
        ourCpu.push_back(a.cpu);
        theirCpu.push_back(b.cpu);
        std::printf(
            "round %d (load %.1f): orvantis send %.2f s (%.0f e-mails/s, CPU %.0f us an e-mail), smtplib "
            "replay %.2f s (%.0f e-mails/s, CPU %.0f us an e-mail): %.0f%%\n",
            r + 1, load, a.wall, kRecipients / a.wall, 1e6 * a.cpu / kRecipients, b.wall,
            kRecipients / b.wall, 1e6 * b.cpu / kRecipients, 100.0 * b.wall / a.wall);
        std::fflush(stdout);
    }
    const double a = median(ours), b = median(yardstick);
    std::printf("median of %d: orvantis send %.0f e-mails/s, smtplib replay %.0f e-mails/s: %.0f%% of the "
                "replay (goal 80%%); CPU an e-mail %.0f us against %.0f us\n",
                rounds, kRecipients / a, kRecipients / b, 100.0 * b / a, 1e6 * median(ourCpu) / kRecipients,
                1e6 * median(theirCpu) / kRecipients);
    fs::remove_all(dir);
    return 0;
}
