// The text of an import file as lines: UTF-8 (with or without a byte-order mark), UTF-16 with a
// byte-order mark, or single-byte text read as Latin-1; line ends CR LF, LF or CR.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv::views {

// The file's lines, or nullopt when its encoding cannot be read (zero bytes in a file without a
// UTF-16 byte-order mark, an odd-length or broken UTF-16 text).
std::optional<std::vector<std::string>> importLines(const std::string &content);

// The message for a file whose encoding cannot be read.
std::string unreadableEncodingText(const std::string &file);

} // namespace orv::views
