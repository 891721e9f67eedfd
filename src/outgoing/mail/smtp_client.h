// The SMTP client over libcurl: one connection held across many messages (or one per message),
// STARTTLS or implicit TLS with the server certificate verified, AUTH, time-outs, and the
// recipients a server refused while the others still receive the message. libcurl is reached through
// the mail-network module (src/mailnet), loaded when a client is made.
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
    // Called about every 50 ms while the client waits for the server (a window stays responsive);
    // unset: the client just waits.
    std::function<void()> whileWaiting;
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
    // connect() only: the exchange line by line, "C: " before the client's commands (the command
    // word alone, and the mechanism of AUTH: no login data) and "S: " before the server's replies.
    std::vector<std::string> dialogue;

    static SmtpOutcome failure(std::string text) {
        SmtpOutcome o;
        o.error = std::move(text);
        return o;
    }
};

// What a client does; made over libcurl by the mail-network module, which is loaded on first need so
// that work without SMTP never loads libcurl and its TLS libraries.
class SmtpEngine {
public:
    virtual ~SmtpEngine() = default;
    virtual SmtpOutcome connect() = 0;
    virtual SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::string &bytes) = 0;
    virtual SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                             const std::function<const std::string *()> &compose) = 0;
    virtual void disconnect() = 0;
    virtual long connectionsOpened() const = 0;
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
    long connectionsOpened() const { return engine_ ? engine_->connectionsOpened() : 0; }

private:
    SmtpOutcome missingOutcome() const;
    std::unique_ptr<SmtpEngine> engine_;
    std::string missing_; // why the engine could not be made (the module could not be loaded)
};

} // namespace orv::outgoing
