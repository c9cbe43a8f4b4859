#include <iostream>
#include <string>
#include <vector>

#include "host/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "call") return run_call({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "batch") return run_batch(std::cin, std::cout);
    print_help(std::cout);
    return args.empty() || args[0] == "--help" || args[0] == "-h" ? 0 : 2;
}
