// Starts the orvantis binary in the background, for tests that kill it or run two at once.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace orv::test {

// Starts `orvantis --home HOME ARGS...` with stdin from /dev/null and stdout/stderr into the given
// files ("" = /dev/null); returns its process id.
pid_t startOrvantis(const std::string &home, const std::vector<std::string> &args,
                    const std::string &outFile = "", const std::string &errFile = "");
// Waits for it: its exit code, or -signal when a signal ended it.
int waitOrvantis(pid_t pid);

} // namespace orv::test
