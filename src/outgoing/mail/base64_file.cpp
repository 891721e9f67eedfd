// Base64 (RFC 2045) of a file, read in blocks of whole lines.
#include "outgoing/mail/base64_file.h"

#include "outgoing/mail/composer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace orv::outgoing {

// The file is read in blocks of 1024 lines of 57 bytes. Each pass encodes only whole lines and
// carries the remainder over, so line breaks fall every 76 characters across block edges.
void appendBase64File(std::string &out, const std::string &path, const std::string &newline) {
    static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t lineBytes = 57; // 76 characters
    // Two output characters per 12 input bits: half the table look-ups of the plain form.
    static const std::vector<char> pairs = [] {
        // Entry 2v holds the characters for the high and low 6 bits of the 12-bit value v.
        std::vector<char> t(2 * 4096);
        for (unsigned v = 0; v < 4096; ++v) {
            t[2 * v] = abc[v >> 6];
            t[2 * v + 1] = abc[v & 63];
        }
        return t;
    }();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ComposeError("Cannot read the attachment " + path + ": " + std::strerror(errno));
    std::vector<unsigned char> buf(lineBytes * 1024);
    size_t have = 0;
    bool eof = false;
    while (!eof || have > 0) {
        while (!eof && have < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
            // A read interrupted by a signal is retried; any other error closes the descriptor
            // before throwing.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                int e = errno;
                ::close(fd);
                throw ComposeError("Cannot read the attachment " + path + ": " + std::strerror(e));
            }
            if (n == 0)
                eof = true;
            have += static_cast<size_t>(n);
        }
        // Whole lines while more follows; the rest (padded) at the end.
        size_t take = eof ? have : have - have % lineBytes;
        // An empty file gives take and lines of 0, so nothing is appended, not even a newline.
        size_t lines = (take + lineBytes - 1) / lineBytes;
        size_t at = out.size();
        // The size is exact because 57 is a multiple of 3. For example, 58 bytes give 76 + 4
        // characters and two newlines.
        out.resize(at + (take + 2) / 3 * 4 + lines * newline.size());
        char *o = out.data() + at;
        for (size_t line = 0; line < take; line += lineBytes) {
            size_t end = std::min(take, line + lineBytes);
            size_t i = line;
            for (; i + 3 <= end; i += 3) {
                // The 24 bits of three bytes are split into two 12-bit halves, each written as two
                // characters from pairs.
                unsigned v = buf[i] << 16 | buf[i + 1] << 8 | buf[i + 2];
                std::memcpy(o, &pairs[2 * (v >> 12)], 2);
                std::memcpy(o + 2, &pairs[2 * (v & 0xFFF)], 2);
                o += 4;
            }
            // This handles only the last line's tail: one byte gives two characters and "==", two
            // bytes give three characters and "=".
            if (i < end) {
                unsigned v = buf[i] << 16 | (i + 1 < end ? buf[i + 1] << 8 : 0);
                *o++ = abc[v >> 18];
                *o++ = abc[(v >> 12) & 63];
                *o++ = i + 1 < end ? abc[(v >> 6) & 63] : '=';
                *o++ = '=';
            }
            for (char c : newline)
                *o++ = c;
        }
        std::memmove(buf.data(), buf.data() + take, have - take);
        have -= take;
    }
    ::close(fd);
}

} // namespace orv::outgoing
