// Entry point of the orvantis binary: a command runs the command line, none starts the desktop.
#include "cli/command.h"
#include "ui/desktop.h"

int main(int argc, char **argv) {
    return orv::cli::main(argc, argv, orv::ui::runDesktop);
}
