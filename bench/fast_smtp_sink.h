// A fast SMTP sink for the sending benchmarks: answers every command at once on 127.0.0.1 (one thread
// per connection, blocking reads, no files), so the clients, not the sink, set the pace. It can keep
// what it received (envelope and bytes) to replay the very same messages with another client.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orv::bench {

// One message as the sink kept it: the MAIL FROM address, each RCPT TO address in order, and the
// data section.
struct SinkMessage {
    std::string from;
    std::vector<std::string> to;
    std::string bytes; // as received, dots unstuffed, CRLF line ends
};

class FastSmtpSink {
public:
    // Binding to port 0 of the loopback address lets the kernel pick a free port, which
    // getsockname reads back for port(). The accept loop then starts on its own thread.
    FastSmtpSink() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("the sink cannot listen");
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // Shutting down the listening socket makes the blocked accept fail, so the accept loop
    // returns. Only then is sessions_ joined, since the acceptor is the thread that appends to it.
    // A session ends only when its client sends QUIT or closes, so the destructor waits for that.
    ~FastSmtpSink() {
        stopping_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        acceptor_.join();
        for (auto &t : sessions_)
            t.join();
    }
    FastSmtpSink(const FastSmtpSink &) = delete;
    FastSmtpSink &operator=(const FastSmtpSink &) = delete;

    int port() const { return port_; }
    // Keep the messages from now on (off: only counted).
    void record(bool on) { recording_ = on; }
    // Hands over everything kept so far, under the lock that sessions take to append.
    std::vector<SinkMessage> takeMessages() {
        std::lock_guard<std::mutex> l(m_);
        return std::move(kept_);
    }
    // Counts every finished message, kept or not.
    long accepted() const { return accepted_; }

private:
    void acceptLoop() {
        while (!stopping_) {
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                return;
            // TCP_NODELAY sends each short reply at once instead of holding it back for more data.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            sessions_.emplace_back([this, fd] { session(fd); });
        }
    }

    void session(int fd) {
        std::string in;
        char buf[65536];
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
        auto say = [fd](const char *s) {
            return ::send(fd, s, std::char_traits<char>::length(s), MSG_NOSIGNAL) > 0;
        };
        say("220 sink.localhost ESMTP\r\n");
        SinkMessage msg;
        bool data = false;
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            // Bytes build up in `in` across reads, and `at` marks how far they have been parsed.
            // The parsed part is erased after each read, so a command or message split over
            // several reads waits at the front for the rest.
            in.append(buf, static_cast<size_t>(n));
            std::size_t at = 0;
            for (;;) {
                if (data) {
                    // The message ends with a line holding one dot.
                    std::size_t end = in.find("\r\n.\r\n", at == 0 ? 0 : at - 2);
                    // A dot line right at `at` is an empty message. Its end is set two bytes back,
                    // so the body below is empty and at = end + 5 lands just after the dot line.
                    if (in.compare(at, 3, ".\r\n") == 0)
                        end = at - 2;
                    else if (end == std::string::npos)
                        break;
                    // The body runs up to and including the CRLF before the dot line. With `in` =
                    // "DATA\r\nHi\r\n.\r\n", `at` is 6 and the search from 4 finds the terminator
                    // at 8. The body is then "Hi\r\n" and `at` moves to 13.
                    if (recording_) {
                        std::string body = in.substr(at, end + 2 - at);
                        std::string unstuffed;
                        unstuffed.reserve(body.size());
                        bool lineStart = true;
                        for (std::size_t i = 0; i < body.size(); ++i) {
                            // A dot that opens a line was added by the client for transparency and
                            // is dropped, so "..x" becomes ".x".
                            if (lineStart && body[i] == '.')
                                continue;
                            unstuffed += body[i];
                            lineStart = body[i] == '\n';
                        }
                        msg.bytes = std::move(unstuffed);
                        std::lock_guard<std::mutex> l(m_);
                        kept_.push_back(std::move(msg));
                    }
                    // Cleared whether or not it was kept, so the next transaction starts with no
                    // sender and no recipients.
                    msg = {};
                    at = end + 5;
                    data = false;
                    ++accepted_;
                    say("250 OK queued\r\n");
                    continue;
                }
                std::size_t eol = in.find("\r\n", at);
                if (eol == std::string::npos)
                    break;
                std::string line = in.substr(at, eol - at);
                at = eol + 2;
                // Commands are matched on their first four characters, upper-cased, so "ehlo"
                // counts as EHLO.
                std::string verb = line.substr(0, 4);
                for (char &c : verb)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (verb == "EHLO")
                    say("250-sink.localhost\r\n250-8BITMIME\r\n250 SIZE 67108864\r\n");
                else if (verb == "MAIL") {
                    auto lt = line.find('<'), gt = line.find('>');
                    msg.from = lt != std::string::npos && gt != std::string::npos
                                   ? line.substr(lt + 1, gt - lt - 1)
                                   : "";
                    say("250 OK\r\n");
                } else if (verb == "RCPT") {
                    auto lt = line.find('<'), gt = line.find('>');
                    if (lt != std::string::npos && gt != std::string::npos)
                        msg.to.push_back(line.substr(lt + 1, gt - lt - 1));
                    say("250 OK\r\n");
                } else if (verb == "DATA") {
                    data = true;
                    say("354 go ahead\r\n");
                } else if (verb == "QUIT") {
                    say("221 bye\r\n");
                    ::close(fd);
                    return;
                } else {
                    say("250 OK\r\n"); // HELO, NOOP, RSET
                }
            }
            in.erase(0, at);
        }
        ::close(fd);
    }

    int listen_ = -1, port_ = 0;
    // Atomic because session threads read recording_ and increment accepted_ while the benchmark
    // thread sets and reads them.
    std::atomic<bool> stopping_{false}, recording_{false};
    std::atomic<long> accepted_{0};
    std::thread acceptor_;
    std::vector<std::thread> sessions_;
    std::mutex m_;
    std::vector<SinkMessage> kept_;
};

} // namespace orv::bench
