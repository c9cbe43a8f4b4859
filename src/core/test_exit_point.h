#pragma once
// Crash tests need to stop the program at an exact point, not at a guessed
// moment. When VANTREL_TEST_EXIT_AT names `point`, the process ends there at
// once with kTestExitCode (no destructors, no flushing, as a kill would), so a
// test that sees that code knows the point was reached.
#include <string_view>

inline constexpr int kTestExitCode = 86;

void exit_if_test_point(std::string_view point);
