// Maildir++ delivery: unique names, tmp/ then new/, folder names encoded as Dovecot writes them.
#include "store/maildir_store.h"

#include "core/text.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace orv::store {

namespace {

// An existing directory counts as success; any other mkdir failure throws with the path and the
// system's reason.
void makeFolder(const std::string &path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw MailStoreError("Cannot create the mail folder " + path + ": " + std::strerror(errno));
}

std::string uniqueName() {
    // Atomic, so two threads of one process in the same microsecond still get different names.
    static std::atomic<unsigned> counter{0};
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    std::string h;
    // A slash would split the path and a colon starts the flags part that ids are cut at, so both
    // are escaped.
    for (const char *p = host; *p; ++p)
        h += *p == '/' ? "\\057" : *p == ':' ? "\\072" : std::string(1, *p);
    // The leading seconds let listings sort by delivery time.
    return std::to_string(tv.tv_sec) + ".M" + std::to_string(tv.tv_usec) + "P" + std::to_string(::getpid()) +
           "Q" + std::to_string(++counter) + "." + h;
}

std::vector<unsigned> codePoints(const std::string &s) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A bad lead byte, or a sequence running past the end, becomes U+FFFD and consumes one
        // byte.
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9.
        unsigned cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

} // namespace

std::string modifiedUtf7(const std::string &utf8) {
    static const char *b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
    std::string out;
    std::vector<unsigned char> pending; // UTF-16BE bytes of a run of other characters
    auto flush = [&] {
        if (pending.empty())
            return;
        out += '&';
        // Bytes enter 8 bits at a time and leave 6 at a time, with the rest zero-padded: é as 00
        // E9 becomes "&AOk-".
        unsigned bits = 0, acc = 0;
        for (unsigned char b : pending) {
            acc = (acc << 8) | b;
            bits += 8;
            while (bits >= 6) {
                out += b64[(acc >> (bits - 6)) & 0x3F];
                bits -= 6;
            }
        }
        if (bits)
            out += b64[(acc << (6 - bits)) & 0x3F];
        out += '-';
        pending.clear();
    };
    for (unsigned cp : codePoints(utf8)) {
        if (cp >= 0x20 && cp <= 0x7E) {
            flush();
            out += cp == '&' ? std::string("&-") : std::string(1, static_cast<char>(cp));
            continue;
        }
        auto unit = [&](unsigned u) {
            pending.push_back(static_cast<unsigned char>(u >> 8));
            pending.push_back(static_cast<unsigned char>(u & 0xFF));
        };
        // U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    flush();
    return out;
}

std::string fromModifiedUtf7(const std::string &encoded) {
    std::string out;
    auto put = [&out](unsigned cp) { core::appendUtf8(out, cp); };
    static const std::string b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '&') {
            out += encoded[i];
            continue;
        }
        size_t end = encoded.find('-', i + 1);
        // Without a closing '-', or with a character outside the alphabet below, the input is
        // returned unchanged.
        if (end == std::string::npos)
            return encoded;
        if (end == i + 1) {
            out += '&';
            i = end;
            continue;
        }
        // Each 16 bits of 6-bit digits yield a UTF-16 unit; a high surrogate waits for its low
        // one, and leftover padding bits are dropped.
        unsigned acc = 0, bits = 0, high = 0;
        for (size_t k = i + 1; k < end; ++k) {
            size_t v = b64.find(encoded[k]);
            if (v == std::string::npos)
                return encoded;
            acc = (acc << 6) | static_cast<unsigned>(v);
            bits += 6;
            if (bits >= 16) {
                unsigned unit = (acc >> (bits - 16)) & 0xFFFF;
                bits -= 16;
                if (unit >= 0xD800 && unit < 0xDC00) {
                    high = unit;
                } else if (unit >= 0xDC00 && unit < 0xE000 && high) {
                    put(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    high = 0;
                } else {
                    put(unit);
                }
            }
        }
        i = end;
    }
    return out;
}

// Paths are built by plain concatenation, so the root always ends with "/": "/srv/mail" becomes
// "/srv/mail/".
MaildirStore::MaildirStore(std::string root) : root_(std::move(root)) {
    if (root_.empty() || root_.back() != '/')
        root_ += '/';
}

// "" and "INBOX" are the root; "Lists/Archive" becomes root + ".Lists.Archive/", with each part
// encoded on its own.
std::string MaildirStore::folderPath(const std::string &folder) const {
    if (folder.empty() || folder == "INBOX")
        return root_;
    std::string name;
    size_t start = 0;
    // A trailing slash leaves an empty last part, which is refused like "a//b".
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        std::string part =
            folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A name is one level: no separators or dots of its own, nothing that leaves the root.
        if (part.empty() || part == "." || part == ".." || part.find('.') != std::string::npos)
            throw MailStoreError("Not a usable folder name: " + folder);
        // Parts hold no '.' and the encoding adds none, so these dots are the only separators that
        // folders() splits on.
        name += "." + modifiedUtf7(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return root_ + name + "/";
}

std::string MaildirStore::appendMessage(const std::string &folder, const std::string &bytes) {
    std::string dir = folderPath(folder);
    // The root is the inbox, a maildir of its own; mail programs expect it complete.
    for (const std::string &d : {root_, dir}) {
        makeFolder(d);
        for (const char *sub : {"cur", "new", "tmp"})
            makeFolder(d + sub);
    }
    if (dir != root_)
        ::close(::open((dir + "maildirfolder").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::string name = uniqueName();
    std::string tmp = dir + "tmp/" + name, target = dir + "new/" + name;
    // O_EXCL makes a clash with an existing tmp/ name fail instead of overwriting another
    // delivery.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw MailStoreError("Cannot write to the mail folder " + dir + ": " + std::strerror(errno));
    size_t done = 0;
    // A short write resumes at done and EINTR retries; a result of 0 counts as a failure, so the
    // loop cannot spin.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // errno is saved before close and unlink can change it.
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw MailStoreError("Cannot write to the mail folder " + dir + ": " + std::strerror(e));
        }
        done += static_cast<size_t>(n);
    }
    // Both fsync and close always run, so the descriptor is always closed; only a synced, closed
    // file is renamed into new/, and on failure the tmp/ file is removed.
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed || ::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw MailStoreError("Cannot store the message in " + dir + ": " + std::strerror(e));
    }
    return target;
}

} // namespace orv::store
