// The IMAP connection over vmime: vmime logs in (TLS, STARTTLS, certificate check, time-outs), lists
// folders and parses every answer. vmime opens a second connection for each folder it opens and has no
// MOVE or UID EXPUNGE, so the store's commands go over the one logged-in connection as command lines
// sent and read back through vmime's own command and parser classes. Part of the mail-network module,
// loaded on first need (orvMakeImapEngine).
#include "store/imap_connection.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vmime/net/imap/IMAPCommand.hpp>
#include <vmime/net/imap/IMAPConnection.hpp>
#include <vmime/net/imap/IMAPParser.hpp>
#include <vmime/net/imap/IMAPStore.hpp>
#include <vmime/net/imap/IMAPUtils.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/security/cert/certificateExpiredException.hpp>
#include <vmime/security/cert/certificateNotYetValidException.hpp>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>
#include <vmime/security/cert/serverIdentityException.hpp>
#include <vmime/vmime.hpp>

namespace orv::store {

namespace imap = vmime::net::imap;
using Parser = imap::IMAPParser;

namespace {

// Fails a wait once the server has said nothing for the given time; vmime resets it on every byte.
// It also notes that it fired: vmime's TLS socket reports a time-out as a plain socket error.
class SilenceLimit : public vmime::net::timeoutHandler {
public:
    // fired is shared by every handler the factory makes and by the engine, which reads it after a
    // failure.
    SilenceLimit(int seconds, std::shared_ptr<bool> fired)
        : limit_(seconds), last_(std::chrono::steady_clock::now()), fired_(std::move(fired)) {}
    // steady_clock is used so that a change of wall-clock time neither fires the limit early nor
    // delays it.
    bool isTimeOut() override { return std::chrono::steady_clock::now() - last_ >= limit_; }
    void resetTimeOut() override { last_ = std::chrono::steady_clock::now(); }
    // Sets the shared flag and returns false, which tells vmime to give up the wait rather than
    // keep waiting.
    bool handleTimeOut() override { return !(*fired_ = true); }

private:
    std::chrono::seconds limit_;
    std::chrono::steady_clock::time_point last_;
    std::shared_ptr<bool> fired_;
};

// Gives each connection vmime opens its own SilenceLimit with the same seconds and the same flag,
// so a time-out on any of them shows in the engine's flag.
class SilenceLimits : public vmime::net::timeoutHandlerFactory {
public:
    SilenceLimits(int seconds, std::shared_ptr<bool> fired) : seconds_(seconds), fired_(std::move(fired)) {}
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override {
        return vmime::make_shared<SilenceLimit>(seconds_, fired_);
    }

private:
    int seconds_;
    std::shared_ptr<bool> fired_;
};

// vmime writes a command in pieces (and TLS makes each piece a record): with Nagle's algorithm and
// the server's delayed ACK every command then waits some 40 ms. This socket, around vmime's own,
// gathers what is written and sends it at once when an answer is awaited.
class GatheringSocket : public vmime::net::socket {
public:
    // Everything except writing is passed straight to the wrapped socket.
    explicit GatheringSocket(vmime::shared_ptr<vmime::net::socket> inner) : inner_(std::move(inner)) {}
    void connect(const vmime::string &address, const vmime::port_t port) override {
        inner_->connect(address, port);
    }
    void disconnect() override {
        pending_.clear(); // a goodbye is not worth a wait
        inner_->disconnect();
    }
    bool isConnected() const override { return inner_->isConnected(); }
    // Gathered bytes go out before waiting. Without this the server would never see the command
    // whose answer is awaited, and the wait would end in a time-out.
    bool waitForRead(const int msecs) override {
        flush();
        return inner_->waitForRead(msecs);
    }
    bool waitForWrite(const int msecs) override { return inner_->waitForWrite(msecs); }
    void receive(vmime::string &buffer) override {
        // Flushed for the same reason as in waitForRead: reading an answer means the command must
        // already be on its way.
        flush();
        inner_->receive(buffer);
    }
    size_t receiveRaw(vmime::byte_t *buffer, const size_t count) override {
        flush();
        return inner_->receiveRaw(buffer, count);
    }
    void send(const vmime::string &buffer) override { gather(buffer.data(), buffer.size()); }
    void send(const char *str) override { gather(str, std::strlen(str)); }
    void sendRaw(const vmime::byte_t *buffer, const size_t count) override {
        gather(reinterpret_cast<const char *>(buffer), count);
    }
    // Reports every byte as taken, since the bytes are held and go out with the next flush.
    size_t sendRawNonBlocking(const vmime::byte_t *buffer, const size_t count) override {
        gather(reinterpret_cast<const char *>(buffer), count);
        return count;
    }
    size_t getBlockSize() const override { return inner_->getBlockSize(); }
    unsigned int getStatus() const override { return inner_->getStatus(); }
    const vmime::string getPeerName() const override { return inner_->getPeerName(); }
    const vmime::string getPeerAddress() const override { return inner_->getPeerAddress(); }
    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override {
        return inner_->getTimeoutHandler();
    }
    void setTracer(vmime::shared_ptr<vmime::net::tracer> tracer) override { inner_->setTracer(tracer); }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return inner_->getTracer(); }

private:
    // The 64 KiB cap bounds the buffer when a large amount is written with no answer awaited in
    // between, such as an APPEND literal.
    void gather(const char *data, size_t count) {
        pending_.append(data, count);
        if (pending_.size() >= 65536)
            flush();
    }
    // The buffer is swapped into a local first, so pending_ is already empty when sendRaw runs,
    // even if sendRaw throws.
    void flush() {
        if (pending_.empty())
            return;
        std::string out;
        out.swap(pending_);
        inner_->sendRaw(reinterpret_cast<const vmime::byte_t *>(out.data()), out.size());
    }
    vmime::shared_ptr<vmime::net::socket> inner_;
    std::string pending_;
};

class GatheringSockets : public vmime::net::socketFactory {
public:
    // Every socket vmime asks for, with or without a time-out handler, is the platform's socket
    // wrapped in a GatheringSocket.
    vmime::shared_ptr<vmime::net::socket> create() override {
        return vmime::make_shared<GatheringSocket>(
            vmime::platform::getHandler()->getSocketFactory()->create());
    }
    vmime::shared_ptr<vmime::net::socket> create(vmime::shared_ptr<vmime::net::timeoutHandler> th) override {
        return vmime::make_shared<GatheringSocket>(
            vmime::platform::getHandler()->getSocketFactory()->create(th));
    }
};

// Read with required set to false, so a system without this file simply gets no system
// authorities.
const char *kSystemAuthorities = "/etc/ssl/certs/ca-certificates.crt";

// The certificates of a PEM file; vmime reads one certificate at a time, so the file is cut up.
std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> certificates(const std::string &path,
                                                                                    bool required) {
    // When required is set, an unreadable file or one with no usable certificate throws; otherwise
    // an empty list is returned.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required)
            throw ImapConnectionError("The CA file " + path + " cannot be read");
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    const std::string pem = s.str(), begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> out;
    // Each search restarts one byte after the last BEGIN marker. A BEGIN with no END after it ends
    // the scan, and a block vmime cannot import is skipped.
    for (size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at + 1)) {
        size_t stop = pem.find(end, at);
        if (stop == std::string::npos)
            break;
        // One block runs from BEGIN through the end of the END marker, followed by a line end.
        std::string one = pem.substr(at, stop + end.size() - at) + "\n";
        if (auto c = vmime::security::cert::X509Certificate::import(
                reinterpret_cast<const vmime::byte_t *>(one.data()), one.size()))
            out.push_back(c);
    }
    if (required && out.empty())
        throw ImapConnectionError("The CA file " + path + " holds no certificate");
    return out;
}

// vmime's message and the causes chained to it.
std::string chained(const vmime::exception &e) {
    // Causes with an empty message are left out, so the text never has an empty ": " part.
    std::string text = e.what();
    for (const vmime::exception *o = e.other(); o; o = o->other())
        if (*o->what())
            text += std::string(": ") + o->what();
    return text;
}

// Only trailing spaces and line ends are removed; leading text is kept.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

} // namespace

// connect must succeed before run, append and hasCapability have a connection, and before list has
// a store. A broken connection is reported as ImapConnectionError, while a server's refusal of a
// command or an unusable folder name is reported as MailStoreError.
class VmimeImap final : public ImapEngine {
public:
    explicit VmimeImap(const ImapAccount &account);
    void connect() override;
    void disconnect() override;
    bool hasCapability(const std::string &name) override;
    std::string mailbox(const std::string &folder) override;
    std::string mailboxName(const std::string &folder) override;
    ImapReply run(const std::string &command, const std::string &what) override;
    ImapReply append(const std::string &folder, const std::string &bytes) override;
    std::vector<ImapListed> list() override;
    void create(const std::string &folder) override;

private:
    std::string silence() const;
    std::string lost(const vmime::exception &e) const;
    struct Impl;
    ImapAccount account_;
    std::unique_ptr<Impl> impl_;
};

struct VmimeImap::Impl {
    // Shared with every SilenceLimit, so a time-out seen deep inside vmime can be told apart from
    // other socket errors.
    std::shared_ptr<bool> timedOut = std::make_shared<bool>(false);
    bool dead = false; // the connection failed: close it without waiting for a goodbye
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<imap::IMAPStore> store;
    // The logged-in connection inside the store, set only after a successful connect. run and
    // append send their commands over it.
    vmime::shared_ptr<imap::IMAPConnection> connection;
};

VmimeImap::VmimeImap(const ImapAccount &account) : account_(account), impl_(std::make_unique<Impl>()) {}

// getSocket hands back a const socket, hence the const_pointer_cast. A live store gets vmime's
// normal disconnect, and an engine that never connected does nothing.
void VmimeImap::disconnect() {
    // A failed connection is closed without waiting for a goodbye the server will never send.
    if (impl_->dead && impl_->connection && impl_->connection->getSocket())
        std::const_pointer_cast<vmime::net::socket>(impl_->connection->getSocket())->disconnect();
    else if (impl_->store && impl_->store->isConnected())
        impl_->store->disconnect();
}

void VmimeImap::connect() {
    // The platform handler is installed once per process, before any session is made.
    static std::once_flag platform;
    std::call_once(platform, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
    const std::string where = account_.host + ":" + std::to_string(account_.port);
    // Checked before any certificate file is read.
    if (account_.host.empty())
        throw ImapConnectionError("No IMAP server is set ([MailStore] Host)");

    using namespace vmime::security::cert;
    // The system authorities come first, then those of the account's CA file. A configured file
    // that fails throws before any connection is tried.
    auto roots = certificates(kSystemAuthorities, false);
    if (!account_.caFile.empty())
        for (auto &c : certificates(account_.caFile, true))
            roots.push_back(c);
    auto verifier = vmime::make_shared<defaultCertificateVerifier>();
    verifier->setX509RootCAs(roots);

    impl_->session = vmime::net::session::create();
    // Tls uses the imaps scheme, with TLS from the first byte. StartTls uses imap and turns on and
    // requires connection.tls below; any other setting is plain imap.
    vmime::utility::url url(account_.security == ImapSecurity::Tls ? "imaps" : "imap", account_.host,
                            account_.port);
    impl_->store = vmime::dynamicCast<imap::IMAPStore>(impl_->session->getStore(url));
    auto &store = *impl_->store;
    store.setProperty("auth.username", account_.user);
    store.setProperty("auth.password", account_.password);
    // LOGIN alone: one attempt, so a wrong password is refused once and plainly.
    store.setProperty("options.sasl", false);
    store.setProperty("connection.tls", account_.security == ImapSecurity::StartTls);
    store.setProperty("connection.tls.required", account_.security == ImapSecurity::StartTls);
    store.setCertificateVerifier(verifier);
    // The gathering sockets and the silence limits apply to every connection this store opens.
    store.setSocketFactory(vmime::make_shared<GatheringSockets>());
    store.setTimeoutHandlerFactory(
        vmime::make_shared<SilenceLimits>(account_.timeoutSeconds, impl_->timedOut));

    const std::string certificate = "The certificate of the IMAP server " + where + " is refused: ";
    const std::string privateCa =
        "; a private server's certificate authority can be named in [MailStore] CAFile";
    try {
        // connection is set only when the login succeeds; after any exception it keeps its earlier
        // value.
        store.connect();
        impl_->connection = store.getConnection();
        return;
    } catch (const certificateExpiredException &) {
        throw ImapConnectionError(certificate + "it has expired");
    } catch (const certificateNotYetValidException &) {
        throw ImapConnectionError(certificate + "it is not valid yet");
    } catch (const serverIdentityException &) {
        throw ImapConnectionError(certificate + "it was not issued for " + account_.host);
    } catch (const certificateException &) {
        throw ImapConnectionError(certificate + "it is not signed by a trusted authority" + privateCa);
    } catch (const vmime::exceptions::authentication_error &e) {
        throw ImapConnectionError("The IMAP server " + where + " refused the login of " + account_.user +
                                  ": " + trimmed(e.response()));
    } catch (const vmime::exceptions::operation_timed_out &) {
        // A time-out vmime recognises itself becomes the plain "did not answer" message.
        throw ImapConnectionError(silence());
    } catch (const vmime::exceptions::command_error &e) {
        // A refused STARTTLS is reported as the server not offering it; any other refused command
        // is named in the message.
        std::string text = e.command() == "STARTTLS" ? "The IMAP server " + where + " does not offer STARTTLS"
                                                     : "The IMAP server " + where + " refused " + e.command();
        throw ImapConnectionError(text + (e.response().empty() ? "" : ": " + trimmed(e.response())));
    } catch (const vmime::exceptions::tls_exception &e) {
        // The flag is checked because a time-out inside TLS arrives as a TLS or socket error, not
        // as operation_timed_out.
        throw ImapConnectionError(*impl_->timedOut ? silence()
                                                   : "The secure connection to the IMAP server " + where +
                                                         " failed: " + chained(e));
    } catch (const vmime::exception &e) {
        throw ImapConnectionError(
            *impl_->timedOut ? silence() : "Cannot connect to the IMAP server " + where + ": " + chained(e));
    }
}

std::string VmimeImap::silence() const {
    return "The IMAP server " + account_.host + ":" + std::to_string(account_.port) +
           " did not answer within " + std::to_string(account_.timeoutSeconds) + " seconds";
}

std::string VmimeImap::lost(const vmime::exception &e) const {
    // The same time-out check as in connect, for failures after login.
    return *impl_->timedOut ? silence() : "The connection to the IMAP server was lost: " + chained(e);
}

bool VmimeImap::hasCapability(const std::string &name) {
    // False before connect, since there is no connection to ask.
    return impl_->connection && impl_->connection->hasCapability(name);
}

std::string VmimeImap::mailbox(const std::string &folder) {
    // The checked, server-form name, quoted for use inside a command line.
    return imap::IMAPUtils::quoteString(mailboxName(folder));
}

// Splits the folder at '/', checks each part, and rejoins the parts with the server's own
// separator. For example, "Lists/Bounces" with a '.' separator gives "Lists.Bounces". An empty
// folder means INBOX, and "a//b" or a trailing slash contains an empty part and is refused.
std::string VmimeImap::mailboxName(const std::string &folder) {
    vmime::net::folder::path path;
    size_t start = 0;
    const std::string f = folder.empty() ? "INBOX" : folder;
    while (true) {
        size_t slash = f.find('/', start);
        std::string name = f.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A control character would end the command line early and start another.
        bool usable = !name.empty();
        for (unsigned char c : name)
            usable = usable && c >= 0x20 && c != 0x7F;
        if (!usable)
            throw MailStoreError("Not a usable folder name: " + folder);
        path /= vmime::net::folder::path::component(name, vmime::charset(vmime::charsets::UTF_8));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Before connect, the separator defaults to '/'.
    const char separator = impl_->connection ? impl_->connection->hierarchySeparator() : '/';
    return imap::IMAPUtils::pathToString(separator, path);
}

namespace {

// Only three codes are read. COPYUID is recorded only as present, APPENDUID gives the UID of the
// stored message, and UIDVALIDITY gives the folder's value.
void readCode(const Parser::resp_text *text, ImapReply &reply) {
    if (!text || !text->resp_text_code())
        return;
    const Parser::resp_text_code *code = text->resp_text_code();
    if (code->type() == Parser::resp_text_code::COPYUID)
        reply.copyUid = true;
    if (code->type() == Parser::resp_text_code::APPENDUID && code->uid_set() && code->uid_set()->uniqueid())
        reply.appendUid = static_cast<std::uint32_t>(code->uid_set()->uniqueid()->value());
    if (code->type() == Parser::resp_text_code::UIDVALIDITY && code->nz_number())
        reply.uidValidity = static_cast<std::uint32_t>(code->nz_number()->value());
}

// One FETCH answer becomes one Fetched entry. Items not handled below are ignored, and the fields
// of missing items keep their defaults; hasFlags and hasBody tell whether FLAGS or a body arrived.
void readFetch(const Parser::msg_att *att, ImapReply &reply) {
    if (!att)
        return;
    ImapReply::Fetched f;
    for (const Parser::msg_att_item *item : att->items()) {
        switch (item->type()) {
        case Parser::msg_att_item::UID:
            f.uid = static_cast<std::uint32_t>(item->unique_id()->value());
            break;
        case Parser::msg_att_item::FLAGS: {
            int flags = imap::IMAPUtils::messageFlagsFromFlags(item->flag_list());
            f.hasFlags = true;
            f.seen = flags & vmime::net::message::FLAG_SEEN;
            f.deleted = flags & vmime::net::message::FLAG_DELETED;
            break;
        }
        case Parser::msg_att_item::RFC822_SIZE:
            if (item->number())
                f.size = item->number()->value();
            break;
        case Parser::msg_att_item::BODY_SECTION:
            // A NIL body leaves hasBody false.
            if (item->nstring()) {
                f.hasBody = true;
                f.body = item->nstring()->value();
            }
            break;
        default:
            break;
        }
    }
    reply.fetched.push_back(std::move(f));
}

// The answer as plain data; a refusal throws, a closed connection throws ImapConnectionError.
ImapReply readReply(const Parser::response &resp, const std::string &what) {
    ImapReply reply;
    // Untagged data is gathered first. Each EXPUNGE adds one, other message data is read as FETCH,
    // EXISTS keeps the last count, SEARCH appends its numbers, and the codes of untagged state
    // lines are read as well.
    for (const Parser::continue_req_or_response_data *d : resp.continue_req_or_response_data()) {
        const Parser::response_data *data = d->response_data();
        if (!data)
            continue;
        if (const Parser::message_data *m = data->message_data()) {
            if (m->type() == Parser::message_data::EXPUNGE)
                ++reply.expunged;
            else
                readFetch(m->msg_att(), reply);
        } else if (const Parser::mailbox_data *mb = data->mailbox_data()) {
            if (mb->type() == Parser::mailbox_data::EXISTS && mb->number())
                reply.exists = static_cast<long>(mb->number()->value());
            if (mb->type() == Parser::mailbox_data::SEARCH)
                for (const Parser::nz_number *n : mb->search_nz_number_list())
                    reply.searched.push_back(static_cast<std::uint32_t>(n->value()));
        } else if (const Parser::resp_cond_state *state = data->resp_cond_state()) {
            readCode(state->resp_text(), reply);
        }
    }
    // A response without a tagged state line ended in BYE or a fatal answer. It is reported with
    // the server's text when the server gave one.
    const Parser::response_done *done = resp.response_done();
    const Parser::response_tagged *tagged = done ? done->response_tagged() : nullptr;
    if (!tagged || !tagged->resp_cond_state()) {
        const Parser::response_fatal *fatal = done ? done->response_fatal() : nullptr;
        const Parser::resp_cond_bye *bye = fatal ? fatal->resp_cond_bye() : nullptr;
        std::string text = bye && bye->resp_text() ? trimmed(bye->resp_text()->text()) : "";
        throw ImapConnectionError("The IMAP server closed the connection" +
                                  (text.empty() ? "" : ": " + text));
    }
    const Parser::resp_cond_state *state = tagged->resp_cond_state();
    reply.text = state->resp_text() ? trimmed(state->resp_text()->text()) : "";
    // Codes carried on the tagged line, such as APPENDUID after an APPEND, are read here as well.
    readCode(state->resp_text(), reply);
    // Any status other than OK throws MailStoreError, prefixed with the caller's what.
    if (state->status() != Parser::resp_cond_state::OK)
        throw MailStoreError(what + (reply.text.empty() ? "" : ": " + reply.text));
    return reply;
}

} // namespace

// A failure to send or read marks the connection dead, so disconnect closes the socket directly.
// Errors thrown by readReply are not vmime exceptions, so they pass out unchanged without marking
// it dead.
ImapReply VmimeImap::run(const std::string &command, const std::string &what) {
    if (!impl_->connection)
        throw ImapConnectionError("Not connected to the IMAP server");
    std::unique_ptr<Parser::response> resp;
    try {
        imap::IMAPCommand::createCommand(command)->send(impl_->connection);
        resp.reset(impl_->connection->readResponse());
    } catch (const vmime::exception &e) {
        impl_->dead = true;
        throw ImapConnectionError(lost(e));
    }
    return readReply(*resp, what);
}

ImapReply VmimeImap::append(const std::string &folder, const std::string &bytes) {
    // The name is checked before the connection, so an unusable folder name is refused even when
    // not connected.
    const std::string name = mailboxName(folder);
    if (!impl_->connection)
        throw ImapConnectionError("Not connected to the IMAP server");
    const std::string what = "The message cannot be stored in " + folder;
    try {
        // The command announces the size; the server's "+" asks for the bytes.
        imap::IMAPCommand::APPEND(name, {}, nullptr, bytes.size())->send(impl_->connection);
        std::unique_ptr<Parser::response> ready(impl_->connection->readResponse());
        bool go = false;
        // Any continuation request in the answer lets the bytes go.
        for (const Parser::continue_req_or_response_data *d : ready->continue_req_or_response_data())
            go = go || d->continue_req();
        if (!go)
            readReply(*ready, what); // throws the refusal
        // The bytes are the literal whose size was announced. The CRLF after them ends the APPEND
        // command line, after which the tagged answer is read.
        impl_->connection->sendRaw(reinterpret_cast<const vmime::byte_t *>(bytes.data()), bytes.size());
        impl_->connection->sendRaw(reinterpret_cast<const vmime::byte_t *>("\r\n"), 2);
        std::unique_ptr<Parser::response> resp(impl_->connection->readResponse());
        return readReply(*resp, what);
    } catch (const vmime::exception &e) {
        impl_->dead = true;
        throw ImapConnectionError(lost(e));
    }
}

// getFolders(true) lists the whole tree. Each folder's path becomes its parts in UTF-8, and a path
// with no parts is left out.
std::vector<ImapListed> VmimeImap::list() {
    if (!impl_->store)
        throw ImapConnectionError("Not connected to the IMAP server");
    std::vector<ImapListed> out;
    try {
        for (const auto &f : impl_->store->getRootFolder()->getFolders(true)) {
            ImapListed l;
            const vmime::net::folder::path path = f->getFullPath();
            for (size_t k = 0; k < path.getSize(); ++k)
                l.names.push_back(
                    path.getComponentAt(k).getConvertedText(vmime::charset(vmime::charsets::UTF_8)));
            const vmime::net::folderAttributes a = f->getAttributes();
            // A folder is selectable only if it holds messages and has no flag forbidding it to be
            // opened.
            l.selectable = (a.getType() & vmime::net::folderAttributes::TYPE_CONTAINS_MESSAGES) &&
                           !(a.getFlags() & vmime::net::folderAttributes::FLAG_NO_OPEN);
            l.drafts = a.getSpecialUse() == vmime::net::folderAttributes::SPECIALUSE_DRAFTS;
            if (!l.names.empty())
                out.push_back(std::move(l));
        }
    } catch (const vmime::exceptions::command_error &e) {
        // A refused LIST is the server's answer, so the connection is not marked dead; any other
        // vmime failure marks it dead.
        throw MailStoreError("The folders of the IMAP server cannot be listed: " + trimmed(e.response()));
    } catch (const vmime::exception &e) {
        impl_->dead = true;
        throw ImapConnectionError(lost(e));
    }
    return out;
}

void VmimeImap::create(const std::string &folder) {
    // A plain CREATE: asking for a folder of folders adds a trailing separator some servers refuse.
    run("CREATE " + mailbox(folder), "The folder cannot be made");
}

} // namespace orv::store

// extern "C" keeps the name unmangled so it can be found when the module is loaded. The engine is
// made with new, and the caller takes ownership of it.
extern "C" orv::store::ImapEngine *orvMakeImapEngine(const orv::store::ImapAccount &account) {
    return new orv::store::VmimeImap(account);
}
