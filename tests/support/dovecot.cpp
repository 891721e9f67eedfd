// The Dovecot fixture: configuration, certificate, start on free ports, readiness, delivery, stop.
#include "support/dovecot.h"

#include "support/server_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orv::test {

namespace {

const char *kDovecot = "/usr/sbin/dovecot";

// The first line the server sends on a new connection ("" when none comes within 2 s).
std::string greeting(int port) {
    // SOCK_CLOEXEC keeps this probe socket out of any program exec'd while it is open.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string line;
    // When the socket or the connect fails the result is "", which start() treats as not ready yet
    // and probes again.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Reads until a newline arrives or 2 s pass; each poll waits at most 100 ms, so the
        // deadline is checked at least that often. The text may run past the first newline, which
        // the readiness check does not mind.
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char b[256];
            ssize_t n = ::read(fd, b, sizeof b);
            // End of stream or a read error ends the wait with whatever was gathered.
            if (n <= 0)
                break;
            line.append(b, static_cast<size_t>(n));
        }
    }
    if (fd >= 0)
        ::close(fd);
    return line;
}

} // namespace

Dovecot::Dovecot(DovecotOptions options) {
    if (::access(kDovecot, X_OK) != 0)
        throw std::runtime_error("dovecot is not installed (Debian packages dovecot-core, dovecot-imapd)");
    // Dovecot will not run its login and mail processes as root: then they all run as nobody.
    std::string userName, groupName;
    // The configuration below needs user and group names, not ids, hence the lookups.
    runAs_ = ServerUser::forServer("dovecot");
    const passwd *pw = ::getpwuid(runAs_.uid);
    const group *gr = ::getgrgid(runAs_.gid);
    if (!pw || !gr)
        throw std::runtime_error("the user or group of the dovecot fixture has no name");
    userName = pw->pw_name;
    groupName = gr->gr_name;

    if (runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                    dir_.file("key.pem"), "-out", dir_.file("cert.pem")},
                   dir_.file("openssl.log")) != 0)
        throw std::runtime_error("openssl could not make the test certificate: " + dir_.read("openssl.log"));
    // One passwd-file entry, user:{PLAIN}password with empty remaining fields, readable because
    // passdb below uses scheme=PLAIN.
    dir_.write("passwd", std::string(user()) + ":{PLAIN}" + password() + ":::::\n");
    ::mkdir(maildir().c_str(), 0700);
    ::mkdir(dir_.file("home").c_str(), 0700);
    ::mkdir(dir_.file("run").c_str(), 0700);

    // Written once with @PORT@ and @TLSPORT@ placeholders; each start() attempt fills in fresh
    // ports.
    std::string conf;
    conf += "base_dir = " + dir_.file("run") + "\n";
    conf += "state_dir = " + dir_.file("state") + "\n";
    conf += "log_path = " + dir_.file("dovecot.log") + "\n";
    conf += "protocols = imap\nlisten = 127.0.0.1\n";
    conf += "ssl = yes\nssl_cert = <" + dir_.file("cert.pem") + "\nssl_key = <" + dir_.file("key.pem") + "\n";
    // auth_failure_delay = 0 answers a failed login at once instead of after a pause.
    conf += "disable_plaintext_auth = no\nauth_mechanisms = plain login\nauth_failure_delay = 0\n";
    conf += "default_internal_user = " + userName + "\ndefault_internal_group = " + groupName + "\n";
    conf += "default_login_user = " + userName + "\nfirst_valid_uid = 1\n";
    conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + dir_.file("passwd") + "\n}\n";
    conf += "userdb {\n  driver = static\n  args = uid=" + std::to_string(runAs_.uid) +
            " gid=" + std::to_string(runAs_.gid) + " home=" + dir_.file("home") + "\n}\n";
    conf += "mail_location = maildir:" + maildir() + "\n";
    conf += "namespace inbox {\n  inbox = yes\n  separator = /\n" + options.namespaceConfig + "}\n";
    if (!options.capability.empty())
        conf += "imap_capability = " + options.capability + "\n";
    // Chroots need root; an unprivileged server does without them.
    conf += "service anvil {\n  chroot =\n}\n";
    conf += "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n    port = "
            "@PORT@\n"
            "  }\n  inet_listener imaps {\n    address = 127.0.0.1\n    port = @TLSPORT@\n    ssl = yes\n  "
            "}\n}\n";
    dir_.write("dovecot.conf.in", conf);
    // The whole folder and the files the server reads or writes are handed to the server's user.
    runAs_.own(dir_.path());
    for (const char *f : {"", "key.pem", "cert.pem", "passwd", "Maildir", "home", "run"})
        runAs_.own(dir_.file(f));

    // A free port may be taken before the server binds it: then try others.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (start(options))
            return;
    // All three attempts failed; stop() does nothing when pid_ is already -1, and the log goes
    // into the error.
    stop();
    throw std::runtime_error("dovecot did not start: " + log());
}

// Takes a new pair of ports each attempt so a retry does not hit a port that another process took.
bool Dovecot::start(const DovecotOptions &) {
    port_ = freeLoopbackPort();
    tlsPort_ = freeLoopbackPort();
    // Two calls can return the same port; keep drawing until they differ.
    while (tlsPort_ == port_)
        tlsPort_ = freeLoopbackPort();
    std::string conf = dir_.read("dovecot.conf.in");
    for (auto [key, value] : {std::pair<std::string, int>{"@PORT@", port_}, {"@TLSPORT@", tlsPort_}})
        conf.replace(conf.find(key), key.size(), std::to_string(value));
    dir_.write("dovecot.conf", conf);
    runAs_.own(dir_.file("dovecot.conf"));

    // A process group of its own, so freeze() reaches every process of it; the server ends with the
    // test process, even one that crashed.
    pid_ = spawnProgram({kDovecot, "-F", "-c", dir_.file("dovecot.conf")}, dir_.file("dovecot.out"),
                        {&runAs_, SIGTERM, true});
    // Ready once a new connection is greeted at once: until the authentication process runs, Dovecot
    // first sends "Waiting for authentication process" lines.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The server exited during start-up (e.g. a port was taken); pid_ is cleared because the
        // child is already reaped, and false lets the constructor retry.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        // "[CAPABILITY" appears only in a real greeting, not in the waiting lines sent before
        // authentication runs.
        if (greeting(port_).find("[CAPABILITY") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // No greeting within 20 s: kill this server before the next attempt.
    stop();
    return false;
}

Dovecot::~Dovecot() {
    stop();
}

// The negative pid signals the server's whole process group.
void Dovecot::freeze() {
    if (pid_ > 0)
        ::kill(-pid_, SIGSTOP);
}

// SIGCONT first so a frozen server can act on SIGTERM; it then gets up to 100 × 50 ms = 5 s to
// exit before SIGKILL and a blocking wait.
void Dovecot::stop() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

// "Lists/Archive" becomes <maildir>.Lists.Archive/; "" and "INBOX" use the root itself.
std::string Dovecot::deliver(const std::string &folder, const std::string &bytes, const std::string &flags) {
    std::string dir = maildir();
    if (!folder.empty() && folder != "INBOX") {
        std::string name = folder;
        for (char &c : name)
            c = c == '/' ? '.' : c;
        dir += "." + name + "/";
    }
    // mkdir failures are ignored so later deliveries into an existing folder still work.
    for (const std::string &d : {dir, dir + "cur", dir + "new", dir + "tmp"}) {
        ::mkdir(d.c_str(), 0700);
        runAs_.own(d);
    }
    // Subfolders get the empty maildirfolder marker file; the root does not.
    if (dir != maildir()) {
        dir_.write(dir.substr(dir_.path().size()) + "maildirfolder", "");
        runAs_.own(dir + "maildirfolder");
    }
    // Delivery order is the order of the names' leading time.
    std::string name =
        std::to_string(1700000000 + ++delivered_) + ".M1P" + std::to_string(::getpid()) + ".orvtest";
    // The first delivery is named 1700000001.M1P<pid>.orvtest; with flags "S" it lands as
    // cur/<name>:2,S.
    std::string tmp = dir + "tmp/" + name,
                target = flags.empty() ? dir + "new/" + name : dir + "cur/" + name + ":2," + flags;
    // dir_.write takes a path relative to the temporary folder, hence the prefix is cut off;
    // writing into tmp/ and then renaming means the server never sees a half-written message.
    dir_.write(tmp.substr(dir_.path().size()), bytes);
    runAs_.own(tmp);
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot deliver into " + dir + ": " + std::strerror(errno));
    return target;
}

// sin_port stays 0 so the kernel picks a free port, read back by getsockname.
SilentListener::SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Never accepted: the kernel still completes the connections waiting in the backlog.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0)
        ::close(fd_);
}

int tcpConnectionsTo(int port) {
    // Each line: slot, local address:port, remote address:port, state (hex; 0A is a listening socket).
    std::ifstream table("/proc/net/tcp");
    std::set<int> clientPorts;
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        auto portOf = [](const std::string &address) {
            // Addresses look like 0100007F:1F90, the port being hex after the colon, here 8080.
            return static_cast<int>(std::stoul(address.substr(address.find(':') + 1), nullptr, 16));
        };
        // A client socket has the port as its remote end and is keyed by its own port; a
        // server-side socket, not listening, is keyed by its remote port, so both ends of one
        // connection add the same key once.
        if (portOf(remote) == port)
            clientPorts.insert(portOf(local));
        else if (portOf(local) == port && state != "0A")
            clientPorts.insert(portOf(remote));
    }
    // Distinct client ports, each one connection.
    return static_cast<int>(clientPorts.size());
}

} // namespace orv::test
