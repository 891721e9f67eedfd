// A real SMTP server for end-to-end tests: aiosmtpd (python3-aiosmtpd, run under /usr/bin/python3)
// started on 127.0.0.1 on a free port, recording each message it accepts with its envelope.
//
//   orv::test::SmtpSink sink;                        // plain SMTP; throws when it cannot start
//   SinkOptions o; o.security = SinkOptions::StartTls; o.user = "u"; o.password = "p";
//   orv::test::SmtpSink tls(o);                      // STARTTLS required, AUTH PLAIN/LOGIN required
//   ... point the client at 127.0.0.1:sink.port(), trusting sink.certificatePath() ...
//   ASSERT_TRUE(sink.waitForMessages(1));
//   auto mails = sink.messages();                   // envelope MAIL FROM / RCPT TO and the bytes
//
// Modes: Plain, StartTls (a test certificate for 127.0.0.1/localhost made at start, STARTTLS
// required before MAIL), Tls (implicit TLS), Silent (accepts connections and never answers). By
// address: refuse (550 at RCPT TO), defer (450 at RCPT TO), refuseAtData (554 after the message, for
// every recipient of it), drop (the connection closed at that RCPT TO). A missing aiosmtpd or openssl makes
// the constructor throw, so the test fails rather than skips. The server stops with the object.
#pragma once

#include "support/temp_dir.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orv::test {

struct SinkOptions {
    enum Security { Plain, StartTls, Tls, Silent } security = Plain;
    std::string user, password;      // AUTH required when user is set
    bool loginOnly = false;          // offer AUTH LOGIN only (else PLAIN and LOGIN)
    std::vector<std::string> refuse; // recipients refused with 550 at RCPT TO
    std::vector<std::string> defer;  // recipients deferred with 450 at RCPT TO
    // Recipients whose message is refused with 554 after DATA (with every other recipient of it).
    std::vector<std::string> refuseAtData;
    std::vector<std::string> drop; // recipients whose RCPT TO the server answers by closing the connection
    bool recordBytes = true;       // false keeps only the envelopes (for long runs)
};

struct ReceivedMail {
    std::string mailFrom;            // "<>" for the null sender
    std::vector<std::string> rcptTo; // accepted recipients
    std::string bytes;               // the message as received (CRLF, dots unstuffed)
    bool tls = false;                // the session was encrypted
    std::string authUser;            // the login, when the client authenticated
};

class SmtpSink {
public:
    explicit SmtpSink(SinkOptions options = {});
    ~SmtpSink();
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    int port() const { return port_; }
    // The server's self-signed certificate (Tls and StartTls modes), to be trusted as a CA file.
    std::string certificatePath() const { return dir_.file("cert.pem"); }
    // Every message accepted so far, in order of arrival.
    std::vector<ReceivedMail> messages() const;
    size_t messageCount() const;
    // Waits until at least n messages arrived; false after timeoutMs.
    bool waitForMessages(size_t n, int timeoutMs = 10000) const;
    // TCP connections accepted so far.
    int connections() const;
    void stop();

private:
    SinkOptions options_;
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace orv::test
