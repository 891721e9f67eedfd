// libcurl's SMTP, one easy handle and one multi handle per connection: curl keeps the connection open
// between transfers, so a batch pays for one greeting, TLS handshake and login. The multi interface
// lets the caller compose a message while the server answers its envelope. Part of the mail-network
// module, loaded on first need (orvMakeSmtpEngine).
#include "outgoing/mail/smtp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace orv::outgoing {

namespace {

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How often a waiting client hands control to its caller's whileWaiting.
constexpr int kWaitSliceMs = 50;

bool isConnectionError(CURLcode c) {
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return true;
    default:
        return false;
    }
}

} // namespace

class CurlSmtp final : public SmtpEngine {
public:
    explicit CurlSmtp(SmtpConfig config);
    ~CurlSmtp() override; // disconnects
    SmtpOutcome connect() override;
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     const std::string &bytes) override;
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     const std::function<const std::string *()> &compose) override;
    void disconnect() override;
    long connectionsOpened() const override { return connections_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    SmtpConfig config_;
    long connections_ = 0;
    SmtpOutcome send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                     long long size, const std::function<const std::string *()> &compose);
    SmtpOutcome perform(const std::function<const std::string *()> &compose);
    bool startHandle(); // libcurl set up and the easy handle made; false when it cannot be
};

struct CurlSmtp::Impl {
    CURL *curl = nullptr;
    CURLM *multi = nullptr; // holds the open connection between transfers
    curl_slist *rcpts = nullptr;
    const std::string *body = nullptr; // null while the message is still being composed
    bool paused = false;               // curl asked for the body before it was there
    size_t offset = 0;
    char errbuf[CURL_ERROR_SIZE] = {};
    // The exchange as curl reports it, to tell which RCPT TO the server refused and what it said.
    std::string pendingRcpt;
    std::vector<SmtpRefusal> refused;
    std::vector<std::string> accepted;
    std::string lastReply;    // the reply to the last command sent; empty while none came
    bool lastWasRcpt = false; // that command was a RCPT TO
    bool quitting = false;    // QUIT sent: the rest of the exchange is not the message's
    bool readyToSend = false; // the handle holds the options of a send
    bool recording = false;   // connect() keeps the dialogue
    std::vector<std::string> dialogue;

    // The line for the dialogue: a reply whole, a command by its word (and AUTH's mechanism), so
    // that no user name or password is kept; the lines of a login exchange are left out.
    void record(curl_infotype type, std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (type == CURLINFO_HEADER_IN) {
            dialogue.push_back("S: " + line);
            return;
        }
        size_t end = line.find(' ');
        std::string word = line.substr(0, end);
        for (char &c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        static const char *commands[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "NOOP", "QUIT"};
        if (std::find(std::begin(commands), std::end(commands), word) == std::end(commands))
            return;
        if (word == "AUTH" && end != std::string::npos)
            word += " " + line.substr(end + 1, line.find(' ', end + 1) - end - 1);
        dialogue.push_back("C: " + word);
    }

    static size_t read(char *buf, size_t size, size_t n, void *self) {
        auto *d = static_cast<Impl *>(self);
        if (!d->body) {
            d->paused = true;
            return CURL_READFUNC_PAUSE;
        }
        if (d->offset == 0)
            d->cork(true);
        size_t left = d->body->size() - d->offset, take = std::min(left, size * n);
        std::memcpy(buf, d->body->data() + d->offset, take);
        d->offset += take;
        return take;
    }
    static size_t discard(char *, size_t size, size_t n, void *) { return size * n; }
    // curl writes the message and the line ending it (".") apart: corked from the message's first
    // bytes until curl has written both, they leave in one segment and the server wakes once.
    bool corked = false;
    curl_socket_t socket = CURL_SOCKET_BAD; // the connection's, as curl made it
    void cork(bool on) {
        if (on == corked || socket == CURL_SOCKET_BAD)
            return;
        int v = on ? 1 : 0;
        ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &v, sizeof v);
        corked = on;
    }
    static int socketMade(void *self, curl_socket_t fd, curlsocktype) {
        static_cast<Impl *>(self)->socket = fd;
        return CURL_SOCKOPT_OK;
    }
    static int trace(CURL *, curl_infotype type, char *data, size_t size, void *self) {
        // Only the commands and replies matter: the message's own bytes and curl's notes are not
        // copied.
        if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
            return 0;
        auto *d = static_cast<Impl *>(self);
        std::string line(data, size);
        if (d->recording)
            d->record(type, line);
        // The QUIT of a connection curl closes after a failure, and its answer, say nothing of the
        // message: what the server said before stays the reply of the transfer.
        if (d->quitting || (type == CURLINFO_HEADER_OUT && line.rfind("QUIT", 0) == 0)) {
            d->quitting = true;
            return 0;
        }
        if (type == CURLINFO_HEADER_OUT) {
            d->pendingRcpt.clear();
            d->lastReply.clear();
            d->lastWasRcpt = false;
            if (line.rfind("RCPT TO:<", 0) == 0) {
                size_t end = line.find('>');
                d->pendingRcpt = line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
            }
        } else if (type == CURLINFO_HEADER_IN && line.size() >= 4 && line[3] == ' ') {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            d->lastReply = line;
            d->lastWasRcpt = !d->pendingRcpt.empty();
            if (!d->pendingRcpt.empty()) {
                if (line[0] == '4' || line[0] == '5')
                    d->refused.push_back({d->pendingRcpt, line});
                else
                    d->accepted.push_back(d->pendingRcpt);
            }
            d->pendingRcpt.clear();
        }
        return 0;
    }
};

CurlSmtp::CurlSmtp(SmtpConfig config) : d_(std::make_unique<Impl>()), config_(std::move(config)) {}

CurlSmtp::~CurlSmtp() {
    disconnect();
}

void CurlSmtp::disconnect() {
    if (d_->curl)
        curl_easy_cleanup(d_->curl);
    d_->curl = nullptr;
    if (d_->multi)
        curl_multi_cleanup(d_->multi); // sends QUIT on the open connection
    d_->multi = nullptr;
    d_->readyToSend = false;
    if (d_->rcpts)
        curl_slist_free_all(d_->rcpts);
    d_->rcpts = nullptr;
}

SmtpOutcome CurlSmtp::perform(const std::function<const std::string *()> &compose) {
    CURL *c = d_->curl;
    d_->errbuf[0] = 0;
    d_->refused.clear();
    d_->accepted.clear();
    d_->pendingRcpt.clear();
    d_->lastReply.clear();
    d_->lastWasRcpt = false;
    d_->quitting = false;
    d_->paused = false;
    if (!d_->multi && !(d_->multi = curl_multi_init()))
        return SmtpOutcome::failure("The SMTP client could not be started");
    CURLM *multi = d_->multi;
    curl_multi_add_handle(multi, c);
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    bool composed = true;
    if (compose) {
        // The first command is on its way: the message is made while the server answers.
        d_->body = compose();
        composed = d_->body != nullptr;
        if (composed && d_->paused) {
            d_->paused = false;
            curl_easy_pause(c, CURLPAUSE_CONT);
        }
    }
    d_->cork(false);
    // With a caller to keep responsive the waits are cut into slices; it runs once a slice has passed.
    const int slice = config_.whileWaiting ? kWaitSliceMs : 1000;
    auto lastCall = std::chrono::steady_clock::now();
    while (composed && mc == CURLM_OK && running) {
        mc = curl_multi_poll(multi, nullptr, 0, slice, nullptr);
        if (mc == CURLM_OK)
            mc = curl_multi_perform(multi, &running);
        d_->cork(false);
        if (config_.whileWaiting &&
            std::chrono::steady_clock::now() - lastCall >= std::chrono::milliseconds(slice)) {
            config_.whileWaiting();
            lastCall = std::chrono::steady_clock::now();
        }
    }
    CURLcode rc = CURLE_OK;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
            rc = msg->data.result;
    // Taken off before its end (nothing to send), the transfer closes its connection: the server
    // never holds half an envelope.
    curl_multi_remove_handle(multi, c);
    d_->body = nullptr;
    long made = 0;
    if (curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &made) == CURLE_OK)
        connections_ += made;
    SmtpOutcome out;
    if (!composed) {
        out.notComposed = true;
        return out;
    }
    if (mc != CURLM_OK)
        return SmtpOutcome::failure(curl_multi_strerror(mc));
    out.refused = d_->refused;
    out.accepted = d_->accepted;
    out.ok = rc == CURLE_OK;
    if (!out.ok) {
        const std::string &reply = d_->lastReply;
        const bool refusal = !reply.empty() && (reply[0] == '4' || reply[0] == '5');
        // curl reports a refused RCPT TO or DATA with the codes of a broken connection: the server's
        // own 4xx/5xx answer to the last command tells a refusal from a connection that failed.
        out.connectionError = !refusal && isConnectionError(rc);
        out.error = d_->errbuf[0] ? d_->errbuf : curl_easy_strerror(rc);
        if (refusal) {
            // Every RCPT TO refused is told per recipient; any other refusal is the message's.
            if (!d_->lastWasRcpt)
                out.reply = reply;
            if (out.error.find(reply) == std::string::npos)
                out.error += " (" + reply + ")";
        }
        // Dropped right after a RCPT TO: that recipient is the one the server would not take.
        if (out.connectionError && !d_->pendingRcpt.empty())
            out.refused.push_back({d_->pendingRcpt, ""});
    }
    return out;
}

namespace {
using TraceFn = int (*)(CURL *, curl_infotype, char *, size_t, void *);

using SocketFn = int (*)(void *, curl_socket_t, curlsocktype);

void setCommon(CURL *c, const SmtpConfig &cfg, void *self, TraceFn trace, SocketFn socketMade) {
    std::string scheme = cfg.security == SmtpSecurity::Tls ? "smtps://" : "smtp://";
    std::string host = cfg.host.find(':') != std::string::npos ? "[" + cfg.host + "]" : cfg.host;
    curl_easy_setopt(c, CURLOPT_URL, (scheme + host + ":" + std::to_string(cfg.port)).c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     cfg.security == SmtpSecurity::None ? (long)CURLUSESSL_TRY : (long)CURLUSESSL_ALL);
    if (!cfg.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, cfg.caFile.c_str());
    if (cfg.logon) {
        curl_easy_setopt(c, CURLOPT_USERNAME, cfg.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, cfg.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, cfg.connectTimeoutSec);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, cfg.responseTimeoutSec);
    // A transfer that stalls (the server stops reading) ends as well.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, cfg.responseTimeoutSec);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    // The SMTP upload takes a scratch buffer of twice this size for every e-mail; at the default
    // 64 KiB that is 128 KiB, which malloc maps and unmaps (or grows and trims the heap for) on every
    // send. 16 KiB keeps it in the heap and costs nothing in speed on a network.
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 16384L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds the trace, which tells refused recipients
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, trace);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, self);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, socketMade);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, self);
}
} // namespace

bool CurlSmtp::startHandle() {
    ensureCurl();
    if (!d_->curl)
        d_->curl = curl_easy_init();
    return d_->curl != nullptr;
}

SmtpOutcome CurlSmtp::connect() {
    if (!startHandle())
        return SmtpOutcome::failure("The SMTP client could not be started");
    CURL *c = d_->curl;
    curl_easy_reset(c);
    d_->readyToSend = false;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d_->errbuf);
    setCommon(c, config_, d_.get(), &Impl::trace, &Impl::socketMade);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::discard);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    d_->dialogue.clear();
    d_->recording = true;
    SmtpOutcome out = perform({});
    d_->recording = false;
    out.dialogue = std::move(d_->dialogue);
    return out;
}

SmtpOutcome CurlSmtp::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                           const std::string &bytes) {
    return send(envelopeFrom, recipients, static_cast<long long>(bytes.size()), [&bytes] { return &bytes; });
}

SmtpOutcome CurlSmtp::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                           const std::function<const std::string *()> &compose) {
    return send(envelopeFrom, recipients, -1, compose);
}

SmtpOutcome CurlSmtp::send(const std::string &envelopeFrom, const std::vector<std::string> &recipients,
                           long long size, const std::function<const std::string *()> &compose) {
    if (!startHandle())
        return SmtpOutcome::failure("The SMTP client could not be started");
    CURL *c = d_->curl;
    if (!d_->readyToSend) { // fresh, or left in the NOOP form by connect()
        curl_easy_reset(c); // keeps the open connection
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d_->errbuf);
        setCommon(c, config_, d_.get(), &Impl::trace, &Impl::socketMade);
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L); // one refused recipient spares the others
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Impl::read);
        curl_easy_setopt(c, CURLOPT_READDATA, d_.get());
        d_->readyToSend = true;
    }
    std::string from = "<" + envelopeFrom + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    if (d_->rcpts)
        curl_slist_free_all(d_->rcpts);
    d_->rcpts = nullptr;
    for (const auto &r : recipients)
        d_->rcpts = curl_slist_append(d_->rcpts, ("<" + r + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, d_->rcpts);
    d_->body = nullptr;
    d_->offset = 0;
    // A known size is announced (SIZE=) to a server that takes it; one still being composed is not.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return perform(compose);
}

} // namespace orv::outgoing

extern "C" orv::outgoing::SmtpEngine *orvMakeSmtpEngine(const orv::outgoing::SmtpConfig &config) {
    return new orv::outgoing::CurlSmtp(config);
}
