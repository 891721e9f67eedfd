// The SMTP client over libcurl: one connection held across many messages (or one per message),
// STARTTLS or implicit TLS with the server certificate verified, AUTH, time-outs, and the
// recipients a server refused while the others still receive the message.
#pragma once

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

// What became of one message.
struct SmtpOutcome {
    bool ok = false;
    std::string error;                // the failure's text
    bool connectionError = false;     // the server could not be reached or stopped answering
    std::vector<std::string> refused; // recipients the server refused (the others got the message)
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
    // QUIT and close; harmless when not connected.
    void disconnect();

    // TCP connections opened so far (a batch on one connection keeps this at 1).
    long connectionsOpened() const { return connections_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    SmtpConfig config_;
    long connections_ = 0;
    SmtpOutcome perform();
};

} // namespace orv::outgoing
