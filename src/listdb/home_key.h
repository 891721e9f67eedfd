// A random key that names one home to a server the list shares with other homes (the search hits it
// keeps there for this home), made once and kept in a small file of the home.
#pragma once

#include <cstdint>
#include <string>

namespace orv::listdb {

// The key the file holds; a missing or damaged file gets a new random key first (two programs making
// it at once agree on one). Throws std::runtime_error when the file can be neither read nor written.
std::int64_t homeKey(const std::string &file);

} // namespace orv::listdb
