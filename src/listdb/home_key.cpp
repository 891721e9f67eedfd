// A home's random key in a file: sixteen hex digits and a line end, written whole under a temporary
// name and linked into place, so a reader never sees half of one.
#include "listdb/home_key.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace orv::listdb {

namespace {
constexpr size_t kDigits = 16;

std::optional<std::uint64_t> readKey(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() != kDigits + 1 || text.back() != '\n')
        return std::nullopt;
    std::uint64_t key = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + kDigits, key, 16);
    if (ec != std::errc() || end != text.data() + kDigits)
        return std::nullopt;
    return key;
}

std::string newKeyText() {
    std::random_device random;
    const std::uint64_t key = (std::uint64_t{random()} << 32) | random();
    char text[kDigits + 2];
    std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(key));
    return text;
}

[[noreturn]] void fail(const std::string &what, const std::string &file) {
    throw std::runtime_error("Cannot " + what + " " + file + ": " + std::strerror(errno));
}
} // namespace

std::int64_t homeKey(const std::string &file) {
    if (auto key = readKey(file))
        return static_cast<std::int64_t>(*key);
    const std::string temporary = file + ".new-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << newKeyText();
        if (!out.flush())
            fail("write", temporary);
    }
    // link() makes the file only where none is; a damaged one is replaced.
    if (::link(temporary.c_str(), file.c_str()) != 0 &&
        (errno != EEXIST || readKey(file) || std::rename(temporary.c_str(), file.c_str()) != 0)) {
        const int error = errno;
        std::remove(temporary.c_str());
        if (auto key = readKey(file)) // another program made it first
            return static_cast<std::int64_t>(*key);
        errno = error;
        fail("write", file);
    }
    std::remove(temporary.c_str());
    if (auto key = readKey(file))
        return static_cast<std::int64_t>(*key);
    fail("read", file);
}

} // namespace orv::listdb
