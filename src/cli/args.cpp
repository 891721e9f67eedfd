// Subcommand option parsing.
#include "cli/args.h"

namespace orv::cli {

Args::Args(const std::vector<std::string> &raw, std::set<std::string> valueOptions,
           std::set<std::string> flags) {
    bool onlyPositional = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string &a = raw[i];
        // Anything not starting with "--", including "-x" and a lone "-", is positional, and so is
        // everything after "--". For example, {"--group=G", "a", "--header"} gives the value G,
        // the positional a and the flag --header.
        if (onlyPositional || a.size() < 2 || a.rfind("--", 0) != 0) {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a, inlineValue;
        bool hasInline = false;
        if (auto eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
            hasInline = true;
        }
        if (valueOptions.count(name)) {
            // Without "=", a value option takes the next argument whatever it is, even one
            // starting with "--". At the end of the list it is a usage error. A flag written with
            // "=value" falls to the unknown-option error.
            if (hasInline)
                values_.emplace(name, inlineValue);
            else if (i + 1 < raw.size())
                values_.emplace(name, raw[++i]);
            else
                throw UsageError("option " + name + " needs a value");
        } else if (flags.count(name) && !hasInline) {
            flags_.insert(name);
        } else {
            throw UsageError("unknown option " + a);
        }
    }
}

std::optional<std::string> Args::value(const std::string &name) const {
    // A multimap keeps equal keys in insertion order, so values() returns them in the order given
    // and the last one is the latest.
    auto range = values_.equal_range(name);
    if (range.first == range.second)
        return std::nullopt;
    return std::prev(range.second)->second; // the last one given wins
}

std::vector<std::string> Args::values(const std::string &name) const {
    std::vector<std::string> out;
    auto range = values_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

void Args::requirePositional(size_t min, size_t max) const {
    if (positional_.size() < min)
        throw UsageError("missing argument");
    // The error names the first surplus argument, positional_[max].
    if (positional_.size() > max)
        throw UsageError("unexpected argument " + positional_[max]);
}

} // namespace orv::cli
