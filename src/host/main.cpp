/*
 * Picks how the program runs from its first argument: the window or browser mode when there is
 * none, otherwise a single call, a batch over standard input and output, or browser mode with
 * options.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/browser_mode.h"
#include "host/cli.h"
#include "host/window.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return has_display() ? run_window() : run_browser_mode(BrowserOptions{});
    if (args[0] == "call") return run_call({args.begin() + 1, args.end()});
    if (args[0] == "batch") return run_batch(std::cin, std::cout);
    if (args[0] == "--browser") {
        auto options = parse_browser_options({args.begin() + 1, args.end()});
        if (!options) {
            std::cerr << options.error().sentence << '\n';
            return 2;
        }
        return run_browser_mode(*options);
    }
    print_help(std::cout);
    // Help that was asked for exits with 0; an unknown first argument prints the same help but
    // exits with 2, as bad browser options do.
    return args[0] == "--help" || args[0] == "-h" ? 0 : 2;
}
