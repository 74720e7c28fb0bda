// tervalo: the command-line host of the installation model.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/Host.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    tervalo::cli::Console console{std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
    const std::vector<std::string> arguments(argv, argv + argc);
    return tervalo::cli::runHost(arguments, console);
}
