// One logged-in connection to an IMAP server through vmime: TLS or STARTTLS with the server's
// certificate verified, a time-out on every wait, commands sent and their answers read into plain data.
// vmime is reached through the mail-network module (src/mailnet), loaded when a connection is made.
#pragma once

#include "store/mail_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::store {

enum class ImapSecurity { None, StartTls, Tls };

struct ImapAccount {
    std::string host;
    int port = 993;
    ImapSecurity security = ImapSecurity::Tls; // None only when the settings say so
    std::string user, password;
    std::string caFile;      // certificates trusted besides the system's (a private server's authority)
    int timeoutSeconds = 20; // silence of the server after which a wait fails
};

// The connection itself failed (refused, timed out, closed, login or certificate refused): the
// connection cannot be used any more.
struct ImapConnectionError : MailStoreError {
    using MailStoreError::MailStoreError;
};

// What the server answered to one command: the FETCH data, the UIDs of a SEARCH, and the codes and
// counts the store needs.
struct ImapReply {
    struct Fetched {
        std::uint32_t uid = 0;
        bool hasFlags = false, seen = false, deleted = false;
        bool hasBody = false;
        std::string body;
        std::uint64_t size = 0; // RFC822.SIZE, when asked
    };
    std::vector<Fetched> fetched;
    std::vector<std::uint32_t> searched;
    long exists = -1;              // an EXISTS count, when given
    int expunged = 0;              // EXPUNGE lines
    bool copyUid = false;          // COPYUID code (the server copied or moved the message)
    std::uint32_t appendUid = 0;   // APPENDUID code
    std::uint32_t uidValidity = 0; // UIDVALIDITY code (of a SELECT)
    std::string text;              // the text of the final answer
};

// A folder as the server lists it.
struct ImapListed {
    std::vector<std::string> names; // UTF-8, top down
    bool selectable = true;
    bool drafts = false; // marked \Drafts (RFC 6154)
};

// What a connection does; made over vmime by the mail-network module, which is loaded on first need
// so that work without IMAP never loads vmime and its TLS libraries.
class ImapEngine {
public:
    virtual ~ImapEngine() = default;
    virtual void connect() = 0;
    // Logs out, or closes a failed connection; throws when the server is gone meanwhile.
    virtual void disconnect() = 0;
    virtual bool hasCapability(const std::string &name) = 0;
    virtual std::string mailbox(const std::string &folder) = 0;
    virtual std::string mailboxName(const std::string &folder) = 0;
    virtual ImapReply run(const std::string &command, const std::string &what) = 0;
    virtual ImapReply append(const std::string &folder, const std::string &bytes) = 0;
    virtual std::vector<ImapListed> list() = 0;
    virtual void create(const std::string &folder) = 0;
};

class ImapConnection {
public:
    // Throws ImapConnectionError when the mail-network module cannot be loaded.
    explicit ImapConnection(const ImapAccount &account);
    ~ImapConnection(); // logs out when still connected
    ImapConnection(const ImapConnection &) = delete;
    ImapConnection &operator=(const ImapConnection &) = delete;

    // Connects and logs in. Throws ImapConnectionError with the reason in words.
    void connect() { engine_->connect(); }
    bool hasCapability(const std::string &name) { return engine_->hasCapability(name); }
    // The folder ("Lists/Archive", "INBOX") as a quoted mailbox name in modified UTF-7. Throws
    // MailStoreError for a name that cannot be sent (control characters, empty parts).
    std::string mailbox(const std::string &folder) { return engine_->mailbox(folder); }
    std::string mailboxName(const std::string &folder) { return engine_->mailboxName(folder); } // not quoted

    // Sends the command and reads the answer; a NO or BAD answer throws MailStoreError with `what`
    // and the server's text.
    ImapReply run(const std::string &command, const std::string &what) { return engine_->run(command, what); }
    // APPEND of the bytes (CRLF line ends) to the folder; refusals as run().
    ImapReply append(const std::string &folder, const std::string &bytes) {
        return engine_->append(folder, bytes);
    }
    std::vector<ImapListed> list() { return engine_->list(); }
    // CREATE of a folder that holds messages; refusals as run().
    void create(const std::string &folder) { engine_->create(folder); }

    const ImapAccount &account() const { return account_; }

private:
    ImapAccount account_;
    std::unique_ptr<ImapEngine> engine_;
};

} // namespace orv::store
