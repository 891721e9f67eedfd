// Subcommands of the orvantis binary: each file registers one command; main() dispatches by name.
#pragma once

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "core/progress.h"

#include <string>
#include <vector>

namespace orv::cli {

// Exit codes of every subcommand.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// What a subcommand gets: the operator port, progress, and the home folder chosen by --home.
struct CliContext {
    CliOperator &op;
    core::Progress &progress;
    std::string home; // AppPath, ends with "/"
};

struct Command {
    const char *name;
    const char *summary; // one line for `orvantis --help`
    const char *usage;   // full text for `orvantis COMMAND --help`
    int (*run)(CliContext &ctx, const std::vector<std::string> &args);
};

// Registers a command at static-initialisation time (CLI sources are linked straight into the binary).
struct CommandRegistrar {
    explicit CommandRegistrar(const Command &c);
};

const std::vector<Command> &allCommands();

// The whole command line: global options, then the command; returns the exit code.
int main(int argc, char **argv);

} // namespace orv::cli
