// Runs the real orvantis binary for command-line tests.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

struct CliResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs `orvantis --home HOME ARGS...` with stdin from /dev/null (or the given text), without a display.
CliResult runOrvantis(const std::string &home, const std::vector<std::string> &args,
                      const std::string &stdinText = "");

} // namespace orv::test
