#pragma once
// Browser mode: the same page and commands served over HTTP on 127.0.0.1, for
// machines without a display and for end-to-end tests with a real browser.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

struct BrowserOptions {
    uint16_t port = 0;  // 0 picks a free port
    // Test-only: a JSON array of answers given to successive dialog calls.
    std::optional<std::string> dialog_answers_path;
};

// Reads `[--port N] [--dialog-answers FILE]`.
Result<BrowserOptions> parse_browser_options(const std::vector<std::string>& args);

// Serves until SIGINT or SIGTERM and returns the exit code.
int run_browser_mode(const BrowserOptions& options);
