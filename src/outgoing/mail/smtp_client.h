// The SMTP client over libcurl: one connection held across many messages (or one per message),
// STARTTLS or implicit TLS with the server certificate verified, AUTH, time-outs, and the
// recipients a server refused while the others still receive the message.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::outgoing {

enum class SmtpSecurity {
    None,     // STARTTLS used when the server offers it
    StartTls, // STARTTLS required
    Tls       // TLS from the first byte (smtps)
};

struct SmtpConfig {
    std::string host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;
    bool logon = false; // AUTH with user and password (the mechanism the server offers)
    std::string user, password;
    std::string caFile;          // extra trusted certificates (private servers); empty: the system's
    long connectTimeoutSec = 30; // a silent or unreachable server fails within these
    long responseTimeoutSec = 30;
};

// A recipient the server did not take, with the reply that said so ("550 5.1.1 ... rejected"). A
// connection that dropped right after the recipient's RCPT TO leaves the reply empty.
struct SmtpRefusal {
    std::string address, reply;
    bool operator==(const SmtpRefusal &) const = default;
};

// What became of one message.
struct SmtpOutcome {
    bool ok = false;
    std::string error;                 // the failure's text
    bool connectionError = false;      // the server could not be reached or stopped answering
    std::vector<SmtpRefusal> refused;  // recipients refused at RCPT TO (the others got the message)
    bool notComposed = false;          // the message could not be made: nothing was sent
    std::string reply;                 // the server's reply that refused the message itself (4xx, 5xx)
    std::vector<std::string> accepted; // recipients the server took at RCPT TO

    static SmtpOutcome failure(std::string text) {
        SmtpOutcome o;
        o.error = std::move(text);
        return o;
    }
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpConfig config);
    ~SmtpClient(); // disconnects
    SmtpClient(const SmtpClient &) = delete;
    SmtpClient &operator=(const SmtpClient &) = delete;

    // Opens the connection now (greeting, EHLO, STARTTLS, AUTH, NOOP); the sends that follow reuse
    // it. Without it the first send connects.
    SmtpOutcome connect();
    // One message; envelopeFrom empty sends the null sender "<>". The bytes end lines with CRLF.
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     const std::string &bytes);
    // The same with the message made while the server answers the envelope: compose is called once
    // the first command is on its way and returns the bytes (alive until send returns), or nullptr
    // when the message cannot be made; then no message is sent (the connection is closed, as the
    // envelope was begun) and the outcome says notComposed. No size is announced to the server.
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     const std::function<const std::string *()> &compose);
    // QUIT and close; harmless when not connected.
    void disconnect();

    // TCP connections opened so far (a batch on one connection keeps this at 1).
    long connectionsOpened() const { return connections_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    SmtpConfig config_;
    long connections_ = 0;
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     long long size, const std::function<const std::string *()> &compose);
    SmtpOutcome perform(const std::function<const std::string *()> &compose);
};

} // namespace orv::outgoing
