// A small option parser for subcommands: declared value options ("--group G"), flags ("--header"),
// repeatable options, and positional arguments; anything undeclared is a usage error.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Args {
public:
    // valueOptions take the next argument (or "--opt=value"); flags take none.
    Args(const std::vector<std::string> &raw, std::set<std::string> valueOptions,
         std::set<std::string> flags = {});

    const std::vector<std::string> &positional() const { return positional_; }
    bool flag(const std::string &name) const { return flags_.count(name) > 0; }
    std::optional<std::string> value(const std::string &name) const;
    std::vector<std::string> values(const std::string &name) const;
    std::string valueOr(const std::string &name, const std::string &fallback) const {
        return value(name).value_or(fallback);
    }
    // Throws UsageError unless the number of positional arguments is in [min, max].
    void requirePositional(size_t min, size_t max) const;

private:
    std::vector<std::string> positional_;
    std::set<std::string> flags_;
    std::multimap<std::string, std::string> values_;
};

} // namespace orv::cli
