/*
 * Compares one environment variable with the given point, ending the process on a match.
 */
#include "core/test_exit_point.h"

#include <unistd.h>

#include <cstdlib>

void exit_if_test_point(std::string_view point) {
    const char* wanted = std::getenv("VANTREL_TEST_EXIT_AT");
    if (wanted && point == wanted) ::_exit(kTestExitCode);
}
