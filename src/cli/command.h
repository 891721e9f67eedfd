// Subcommands of the orvantis binary: one table (commands.cpp) names each command with what it needs
// opened. A command reads its arguments and returns its work; the dispatcher then opens what the
// command needs, runs the work and, for a command that writes the list, saves it.
#pragma once

#include "app/application.h"
#include "cli/args.h"
#include "cli/cli_operator.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::cli {

using app::Needs;

// Exit codes of every subcommand.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct CommandContext;
// What a command does once its needs are open; returns the exit code.
using Work = std::function<int(CommandContext &ctx)>;
// Reads a command's arguments (UsageError when they are wrong) and returns its work; opens nothing,
// so a usage error never waits on the database.
using CommandRun = Work (*)(CommandContext &ctx, const std::vector<std::string> &args);

struct Command {
    const char *name;
    const char *summary; // one line for `orvantis --help`
    Needs needs;
    CommandRun run;
    std::string (*usage)(); // full text for `orvantis COMMAND --help`
};

// What a command runs with: the operator port, the application object, and its needs (a command may
// change them while reading its arguments, when they depend on them).
struct CommandContext {
    CliOperator &op;
    app::Application &app;
    Needs needs;
    bool runsUnopened = false; // the work runs even when its needs could not be opened
    bool saveAfterWork = true; // ListWrite: the dispatcher saves the list after the work

    // Ends a ListWrite command's work without the save after it (nothing was changed, a dry run, or
    // the work saved already); returns exit.
    int skipSave(int exit) {
        saveAfterWork = false;
        return exit;
    }

    core::Progress &progress() { return app.progress; }
    const std::string &home() const { return app.home; }

    // Opens what the needs name; false when it could not (the reason shown).
    bool open();
    // Saves what ListWrite opened: the recent list and the database, and the settings when the blocked
    // list changed. False when something could not be saved (the reason shown).
    bool close();
    // The recent list and the database; false (error on stderr) when the database could not be saved.
    bool saveList();
};

// A command that ended while reading its arguments (its message shown): nothing is opened, the work
// only returns exit.
Work endedEarly(CommandContext &ctx, int exit);

// Runs a command: its arguments read, then what it needs opened, its work, and the save of a command
// that writes the list. A failed save turns success into exit 1.
int runCommand(CommandRun run, CommandContext &ctx, const std::vector<std::string> &args);

// The commands in the order `orvantis --help` lists them.
const std::vector<Command> &allCommands();

// The whole command line: global options, then the command; returns the exit code. Without a command
// the process becomes the desktop executable beside this one (same arguments) when a display can show
// it; otherwise the help is printed.
int main(int argc, char **argv);

// Whether a window can be shown: a display named in DISPLAY or WAYLAND_DISPLAY, or a Qt platform
// chosen explicitly (QT_QPA_PLATFORM, as the headless offscreen platform of the tests).
bool displayAvailable();

// The result texts of a request, one a line.
void printOutcomes(const std::vector<listdb::RequestOutcome> &outcomes);

} // namespace orv::cli
