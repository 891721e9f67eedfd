// Runs the orvantis binary with captured stdout and stderr.
#include "support/cli_runner.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <sys/wait.h>

namespace orv::test {

namespace {
std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
} // namespace

CliResult runOrvantis(const std::string &home, const std::vector<std::string> &args,
                      const std::string &stdinText) {
    TempDir io;
    io.write("in", stdinText);
    // As on a machine without a display: the command line must not need one, and no command must
    // print the help instead of starting the desktop.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + quote(ORV_BINARY);
    if (!home.empty())
        cmd += " --home " + quote(home);
    for (const auto &a : args)
        cmd += " " + quote(a);
    cmd += " <" + quote(io.file("in")) + " >" + quote(io.file("out")) + " 2>" + quote(io.file("err"));
    int status = std::system(cmd.c_str());
    CliResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = io.read("out");
    r.err = io.read("err");
    return r;
}

} // namespace orv::test
