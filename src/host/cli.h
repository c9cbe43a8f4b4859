#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// `call COMMAND [JSON]`: exit 0 with the result on stdout, 1 with the sentence
// on stderr, 2 for an unknown command or arguments that do not decode.
int run_call(const std::vector<std::string>& args);

// `batch`: one JSON request per input line, one answer line per request.
int run_batch(std::istream& in, std::ostream& out);

void print_help(std::ostream& out);

// When the window or browser mode cannot start: prints "Vantrel Studio failed
// to start" and the reason on stderr, and returns the exit code 1.
int report_failed_start(std::string_view reason);
