#pragma once
// Test-only points of death. Kill tests must interrupt a write at a known
// place, not wherever a timed signal happens to land. When the environment
// variable VANTREL_KILL_POINT names a point ("commit-row:5000" for its 5000th
// pass, "file-before-rename" for its first), the process ends there at once
// with _exit(kKillPointExitStatus): no destructor, no rollback and no buffered
// write runs, as after SIGKILL. That exit status proves the point was reached.
// Without the variable a point costs one environment lookup.
#include <string_view>

inline constexpr int kKillPointExitStatus = 86;
inline constexpr const char* kKillPointVariable = "VANTREL_KILL_POINT";

void kill_point(std::string_view name);
