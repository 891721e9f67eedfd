// Entry point of the orvantis binary.
#include "cli/command.h"

int main(int argc, char **argv) {
    return orv::cli::main(argc, argv);
}
