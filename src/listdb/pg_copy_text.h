// Values in the text format of PostgreSQL's COPY, for the writes that send many rows at once.
#pragma once

#include <optional>
#include <string>

namespace orv::listdb {

// Appends the value (NULL as \N; backslash, tab and line ends escaped); binary values as bytea's
// hexadecimal form.
void appendCopyValue(std::string &out, const std::optional<std::string> &value, bool binary = false);

} // namespace orv::listdb
