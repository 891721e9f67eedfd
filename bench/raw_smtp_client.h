// A minimal lock-step SMTP client over a raw socket (no pipelining, as libcurl speaks it): the
// fastest a client can hand e-mails to the local sink on this machine, the yardstick of the sending
// benchmarks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orv::bench {

// Owns one loopback connection and speaks strictly in turn: each command is written in full and
// its reply read before the next one. It is not copyable because it owns the socket.
class RawSmtpClient {
public:
    explicit RawSmtpClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            throw std::runtime_error("connect failed");
        // Disables Nagle's algorithm, so a short command is not held back waiting for the previous
        // segment's acknowledgement.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The server's 220 greeting has to be read before EHLO is sent.
        expect(220);
        command("EHLO bench.localhost\r\n", 250);
    }
    // QUIT failures are swallowed so the destructor never throws; the socket is closed either way.
    ~RawSmtpClient() {
        try {
            command("QUIT\r\n", 221);
        } catch (const std::exception &) {
        }
        ::close(fd_);
    }
    RawSmtpClient(const RawSmtpClient &) = delete;
    RawSmtpClient &operator=(const RawSmtpClient &) = delete;

    // The body must already end in CRLF, because the terminating ".\r\n" is appended directly
    // after it.
    void send(const std::string &from, const std::vector<std::string> &to, const std::string &bytes) {
        command("MAIL FROM:<" + from + ">\r\n", 250);
        for (const auto &r : to)
            command("RCPT TO:<" + r + ">\r\n", 250);
        command("DATA\r\n", 354);
        std::string data;
        data.reserve(bytes.size() + 16);
        // Starts true, so a dot at the very first byte is stuffed too: ".x" is sent as "..x".
        bool lineStart = true;
        for (char c : bytes) {
            if (lineStart && c == '.')
                data += '.';
            data += c;
            lineStart = c == '\n';
        }
        data += ".\r\n";
        command(data, 250);
    }

private:
    // write may accept only part of the text, so it is resent from done until every byte has gone
    // out.
    void command(const std::string &text, int code) {
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0)
                throw std::runtime_error("write failed");
            done += static_cast<size_t>(n);
        }
        expect(code);
    }
    // Multi-line replies such as "250-SIZE" followed by "250 HELP" end at the first line whose
    // fourth character is a space. Every line has to carry the expected code, or the call throws.
    void expect(int code) {
        for (;;) {
            std::string line = readLine();
            if (line.size() < 4 || std::stoi(line.substr(0, 3)) != code)
                throw std::runtime_error("unexpected reply: " + line);
            if (line[3] == ' ')
                return;
        }
    }
    // Bytes past the CRLF stay in buf_ and are used by the next call, so a reply split across
    // reads or packed into one read is still handled.
    std::string readLine() {
        for (;;) {
            size_t e = buf_.find("\r\n");
            if (e != std::string::npos) {
                std::string line = buf_.substr(0, e);
                buf_.erase(0, e + 2);
                return line;
            }
            char b[4096];
            ssize_t n = ::read(fd_, b, sizeof b);
            if (n <= 0)
                throw std::runtime_error("connection closed");
            buf_.append(b, static_cast<size_t>(n));
        }
    }
    int fd_ = -1;
    std::string buf_;
};

} // namespace orv::bench
