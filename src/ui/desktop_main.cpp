// Entry point of the orvantis-desktop executable: the home folder from --home (as `orvantis` takes it,
// which hands over to this program without a command), then the desktop. Qt takes its own options.
#include "core/app_paths.h"
#include "ui/desktop.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    std::string home;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            home = argv[++i];
        else if (std::strncmp(argv[i], "--home=", 7) == 0)
            home = argv[i] + 7;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Usage: orvantis-desktop [--home DIR]\n\nThe Orvantis desktop; `orvantis` without a "
                         "command starts it. `orvantis --help` lists the commands.\n";
            return 0;
        }
    }
    const orv::core::HomeSources sources = orv::core::HomeSources::current(home);
    const orv::core::HomeChoice chosen = orv::core::chooseHome(sources);
    if (!chosen.notice.empty())
        std::cerr << chosen.notice << "\n";
    const bool homeGiven = !sources.option.empty() || !sources.orvantisHome.empty();
    return orv::ui::runDesktop(chosen.path, homeGiven, argc, argv);
}
