#pragma once
// Kill tests: a child process that dies at a named kill point.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/kill_point.h"
#include "support/scoped_state.h"

// Runs `work` in a child process with the kill point `point` armed, and tells
// whether the child died there: true proves the point was reached.
template <class Work>
bool dies_at_kill_point(const std::string& point, Work&& work) {
    pid_t child = fork();
    if (child == 0) {
        setenv(kKillPointVariable, point.c_str(), 1);
        work();
        _exit(0);
    }
    int status = wait_for_child(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == kKillPointExitStatus;
}
