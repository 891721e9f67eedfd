// Decoding of import files: the byte-order marks, UTF-16, Latin-1 and the three line ends, so that
// no address is lost to an encoding (a BOM glued to the first address, a file read as one line).
#include "views/import_text.h"

#include "core/text.h"

#include <cstdint>
#include <sys/stat.h>

namespace orv::views {

namespace {
std::optional<std::string> fromUtf16(const std::string &bytes, bool bigEndian) {
    if (bytes.size() % 2)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) -> std::uint32_t {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) { // a surrogate pair
            if (i + 3 >= bytes.size())
                return std::nullopt;
            std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        core::appendUtf8(out, u);
    }
    return out;
}

bool validUtf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (n == 9 || i + n >= s.size() + (n ? 0 : 1))
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n + 1;
    }
    return true;
}

std::string fromLatin1(const std::string &s) {
    std::string out;
    for (unsigned char c : s)
        core::appendUtf8(out, c);
    return out;
}
} // namespace

std::string unreadableEncodingText(const std::string &file) {
    return "The import file " + file +
           " is not in an encoding that can be read (UTF-8, or UTF-16 with a byte-order mark).";
}

bool VectorLines::next(std::string &line) {
    if (i_ >= lines_.size())
        return false;
    line = lines_[i_++];
    return true;
}

FileLines::FileLines(const std::string &path) {
    file_ = std::fopen(path.c_str(), "rb");
    struct stat st {};
    if (file_ && ::fstat(fileno(file_), &st) == 0)
        size_ = static_cast<unsigned long long>(st.st_size);
    fill(); // the first block tells the encoding before any line is handed out
}

FileLines::~FileLines() {
    if (file_)
        std::fclose(file_);
}

bool FileLines::fill() {
    if (eof_ || !file_ || unreadable_)
        return false;
    char block[65536];
    size_t n = std::fread(block, 1, sizeof block, file_);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    read_ += n;
    std::string bytes = carry_ + std::string(block, n);
    carry_.clear();
    if (!started_) {
        started_ = true;
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
            bytes.erase(0, 3);
        } else if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
            enc_ = bytes[0] == '\xFE' ? Enc::Utf16Be : Enc::Utf16Le;
            bytes.erase(0, 2);
        } else if (bytes.find('\0') != std::string::npos) {
            unreadable_ = true;
            return false;
        }
    }
    if (enc_ == Enc::Utf8) {
        buf_.erase(0, pos_);
        pos_ = 0;
        buf_ += bytes;
        return true;
    }
    // UTF-16: whole units only; a unit or a surrogate pair split by the block waits for the next.
    size_t whole = bytes.size() & ~size_t(1);
    if (whole >= 2) {
        auto hi = static_cast<unsigned char>(enc_ == Enc::Utf16Be ? bytes[whole - 2] : bytes[whole - 1]);
        if (hi >= 0xD8 && hi < 0xDC)
            whole -= 2; // a high surrogate waits for its pair
    }
    carry_ = bytes.substr(whole);
    auto decoded = fromUtf16(bytes.substr(0, whole), enc_ == Enc::Utf16Be);
    if (!decoded) {
        unreadable_ = true;
        return false;
    }
    buf_.erase(0, pos_);
    pos_ = 0;
    buf_ += *decoded;
    return true;
}

bool FileLines::next(std::string &line) {
    for (;;) {
        size_t end = buf_.find_first_of("\r\n", pos_);
        // A CR at the end of what is decoded may be the first half of CR LF: read on first.
        if (end != std::string::npos && !(buf_[end] == '\r' && end + 1 == buf_.size() && !eof_)) {
            line.assign(buf_, pos_, end - pos_);
            pos_ = end + 1;
            if (buf_[end] == '\r' && pos_ < buf_.size() && buf_[pos_] == '\n')
                ++pos_;
            break;
        }
        if (!fill()) {
            if (unreadable_ || pos_ >= buf_.size())
                return false;
            line.assign(buf_, pos_, std::string::npos);
            pos_ = buf_.size();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            break;
        }
    }
    if (!validUtf8(line))
        line = fromLatin1(line);
    return true;
}

std::optional<std::vector<std::string>> importFirstLines(const std::string &path, size_t n) {
    FileLines file(path);
    std::vector<std::string> lines;
    std::string line;
    while (file.opened() && !file.unreadable() && lines.size() < n && file.next(line))
        lines.push_back(line);
    if (!file.opened() || file.unreadable())
        return std::nullopt;
    return lines;
}

} // namespace orv::views
