// Entry point of the orvantis command: a command runs headless; none hands over to the desktop.
#include "cli/command.h"

int main(int argc, char **argv) {
    return orv::cli::main(argc, argv);
}
