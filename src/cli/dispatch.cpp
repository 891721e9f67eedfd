// The orvantis binary's dispatcher: global options, then the subcommand from the command table; no
// subcommand hands over to the desktop executable beside this one, or prints the help where no
// display can show the desktop or the desktop is not installed.
#include "cli/command.h"
#include "core/app_paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace orv::cli {

namespace {
const char *kVersion = "Orvantis v4.0";

void printHelp(std::ostream &out) {
    out << "Usage: orvantis [--home DIR] [--yes|--no] COMMAND [ARGS]\n"
           "       orvantis --help | --version\n\n"
           "Orvantis keeps a mailing list: it processes list mail, sends to the list and keeps\n"
           "statistics and logs. Without COMMAND it starts the desktop; where there is no display\n"
           "it shows this help and the folders in use.\n\n"
           "Global options:\n"
           "  --home DIR   home folder (default: $ORVANTIS_HOME, else $XDG_DATA_HOME/orvantis, else\n"
           "               ~/.local/share/orvantis; the program's folder for a portable install)\n"
           "  --yes        answer every question with Yes (or OK); input boxes take their default\n"
           "  --no         answer every question with No (or Cancel); input boxes are cancelled\n\n"
           "Commands:\n";
    for (const auto &c : allCommands())
        out << "  " << c.name
            << std::string(c.name && std::strlen(c.name) < 16 ? 16 - std::strlen(c.name) : 1, ' ')
            << c.summary << "\n";
    out << "\n`orvantis COMMAND --help` describes a command.\n";
}

const char *kDesktopProgram = "orvantis-desktop";

// Replaces this process by the desktop executable beside it, with the same arguments; returns only
// when it could not be started.
void handOverToDesktop(char **argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    const std::string desktop = (self.parent_path() / kDesktopProgram).string();
    argv[0] = const_cast<char *>(desktop.c_str());
    ::execv(desktop.c_str(), argv);
}

// Without a command: the desktop when a display can show it, else the help and the folders in use.
int startDesktop(const core::HomeChoice &home, char **argv) {
    if (displayAvailable()) {
        handOverToDesktop(argv);
        std::cout << "orvantis: the desktop (" << kDesktopProgram
                  << ") is not installed beside this program; the commands below work without it.\n\n";
    } else {
        std::cout << "orvantis: no display to show the desktop on (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "the commands below work without one.\n\n";
    }
    if (!home.notice.empty())
        std::cerr << home.notice << "\n";
    printHelp(std::cout);
    std::cout << "\nHome folder:     " << home.path << "\n"
              << "Settings folder: " << core::resolveSettingsFolder(home.path) << "\n"
              << "Database folder: " << core::defaultDatabaseFolder(home.path) << "\n";
    return ExitOk;
}
} // namespace

bool displayAvailable() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string home;
    AnswerMode mode = AnswerMode::Ask;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp(std::cout);
            return ExitOk;
        } else if (a == "--version") {
            std::cout << kVersion << "\n";
            return ExitOk;
        } else if (a == "--yes") {
            mode = AnswerMode::Yes;
        } else if (a == "--no") {
            mode = AnswerMode::No;
        } else if (a == "--home" && i + 1 < args.size()) {
            home = args[++i];
        } else if (a.rfind("--home=", 0) == 0) {
            home = a.substr(7);
        } else if (a.rfind("-", 0) == 0) {
            std::cerr << "orvantis: unknown option " << a << "\n";
            return ExitUsage;
        } else {
            break;
        }
    }
    const core::HomeChoice chosen = core::chooseHome(core::HomeSources::current(home));
    if (i == args.size()) // the desktop chooses the home again, and says so when it is the fallback
        return startDesktop(chosen, argv);
    if (!chosen.notice.empty())
        std::cerr << chosen.notice << "\n";

    const std::string name = args[i];
    const auto &cmds = allCommands();
    auto it = std::find_if(cmds.begin(), cmds.end(), [&](const Command &c) { return name == c.name; });
    if (it == cmds.end()) {
        std::cerr << "orvantis: unknown command " << name << " (see orvantis --help)\n";
        return ExitUsage;
    }
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    // Options after the command name may still be the global ones.
    for (auto r = rest.begin(); r != rest.end();) {
        if (*r == "--yes")
            mode = AnswerMode::Yes, r = rest.erase(r);
        else if (*r == "--no")
            mode = AnswerMode::No, r = rest.erase(r);
        else if (*r == "--")
            break;
        else
            ++r;
    }
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        std::cout << it->usage();
        return ExitOk;
    }
    CliOperator op(mode);
    app::Application application(op, chosen.path);
    application.settings.askSiteReminder = false; // unattended runs never stop on the web-site question
    CommandContext ctx{op, application, it->needs};
    try {
        return runCommand(it->run, ctx, rest);
    } catch (const UsageError &e) {
        std::cerr << "orvantis " << name << ": " << e.what() << "\n" << it->usage();
        return ExitUsage;
    } catch (const core::OperatorAbort &e) {
        std::cerr << "ERROR: " << e.what() << "\n";
        return ExitFailed;
    } catch (const std::exception &e) {
        std::cerr << "ERROR: " << e.what() << "\n";
        return ExitFailed;
    }
}

} // namespace orv::cli
