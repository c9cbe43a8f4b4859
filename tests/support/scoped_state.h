#pragma once
// Guards for process-wide state that a test changes: each puts back what was
// there before when the test ends, however it ends, so tests pass in any order
// (--gtest_shuffle).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "journals/matching.h"

// The title-matching level.
class ScopedTitleMatching {
public:
    explicit ScopedTitleMatching(uint8_t level) : previous_(title_matching_level()) {
        EXPECT_TRUE(set_title_matching(level));
    }
    ~ScopedTitleMatching() { TITLE_MATCHING.store(previous_); }
    ScopedTitleMatching(const ScopedTitleMatching&) = delete;
    ScopedTitleMatching& operator=(const ScopedTitleMatching&) = delete;

private:
    uint8_t previous_;
};

// One environment variable: set to `value`, or removed when it is nullopt.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* now = std::getenv(name_.c_str())) previous_ = now;
        set(value);
    }
    ~ScopedEnvironment() { set(previous_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) setenv(name_.c_str(), value->c_str(), 1);
        else unsetenv(name_.c_str());
    }

    std::string name_;
    std::optional<std::string> previous_;
};

// The working directory.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Waits for a child process to end, at most `limit`; a child still running
// then is killed and the test fails. Gives waitpid's status.
inline int wait_for_child(pid_t child, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "child process " << child << " still ran after " << limit.count() << " s";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}
