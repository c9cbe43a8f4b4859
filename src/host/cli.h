#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// `call COMMAND [JSON]`: exit 0 with the result on stdout, 1 with the sentence
// on stderr, 2 for an unknown command or arguments that do not decode.
int run_call(const std::vector<std::string>& args);

// `batch`: one JSON request per input line, one answer line per request.
int run_batch(std::istream& in, std::ostream& out);

void print_help(std::ostream& out);
