// A private Dovecot IMAP server for end-to-end tests: its own configuration in a temporary folder,
// listening on 127.0.0.1 only on free ports (IMAP with STARTTLS, and IMAP over TLS), one passwd-file
// user whose mail is a Maildir++ tree in that folder, a self-signed certificate made by openssl at
// start. Dovecot runs as one unprivileged user: the current one, or "nobody" when the tests run as
// root (Dovecot refuses root for its login and mail processes). A missing dovecot or openssl makes
// the constructor throw, so the test fails rather than skips. The server stops with the object.
//
//   orv::test::Dovecot imap;
//   imap.deliver("Lists", "From: a@example.com\r\n...");   // as a delivery agent would
//   ... connect to 127.0.0.1:imap.port() (STARTTLS) or imap.tlsPort(), trusting imap.caFile() ...
#pragma once

#include "support/server_process.h"
#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace orv::test {

struct DovecotOptions {
    // Replaces the capabilities announced after login ("IMAP4rev1 UIDPLUS"); empty: Dovecot's own.
    std::string capability;
    // Lines inside the user's namespace block ("mailbox Sent {\n  special_use = \\Sent\n}\n").
    std::string namespaceConfig;
};

class Dovecot {
public:
    explicit Dovecot(DovecotOptions options = {});
    ~Dovecot();
    Dovecot(const Dovecot &) = delete;
    Dovecot &operator=(const Dovecot &) = delete;

    int port() const { return port_; }                           // IMAP, STARTTLS offered
    int tlsPort() const { return tlsPort_; }                     // IMAP over TLS
    std::string caFile() const { return dir_.file("cert.pem"); } // for 127.0.0.1 and localhost
    static const char *user() { return "alice"; }
    static const char *password() { return "wonder-land"; }
    // The user's Maildir++ root, ending with "/" (".Lists.Archive" for Lists/Archive).
    std::string maildir() const { return dir_.file("Maildir/"); }
    // Puts a message into the folder ("" or "INBOX", "Lists/Archive"; ASCII names), as a delivery
    // agent does: into new/, or with Maildir flags ("S" seen, "T" deleted) into cur/. Returns its path.
    std::string deliver(const std::string &folder, const std::string &bytes, const std::string &flags = "");
    std::string log() const { return dir_.read("dovecot.log"); }
    // Stops every process of the server without closing its connections: it hangs.
    void freeze();
    void stop();

private:
    bool start(const DovecotOptions &options);

    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0, tlsPort_ = 0;
    ServerUser runAs_;
    int delivered_ = 0;
};

// A TCP socket on 127.0.0.1 that takes connections (the kernel completes them) and never says a
// word: a server that stopped answering.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// How many TCP connections to 127.0.0.1:port the kernel has seen in the last minute: open ones and the
// closed ones it still keeps (TIME_WAIT). Counts a client's connection attempts without a clock.
int tcpConnectionsTo(int port);

} // namespace orv::test
