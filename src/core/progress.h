#pragma once
// How far long work has got. A command measures its work with a
// ProgressMeter; where the reports go is the host's choice, made by installing
// a sink around the call it runs (the page's poll, a terminal's status line).
// Without a sink, measuring costs a clock read per step and reports nothing.
// The host may also hand the scope a flag it raises when the user cancels;
// work that can stop part way asks `cancel_requested()` between steps.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ProgressReport {
    std::string item;    // what is being worked on, such as a file name
    uint64_t done = 0;   // units of work done, out of
    uint64_t total = 0;  // the estimate of all units (bytes of the sources, or records); 0 for a named phase
};

using ProgressSink = std::function<void(const ProgressReport&)>;

/// Sends the progress of the work this thread runs to `sink` until the scope ends.
class ProgressScope {
public:
    explicit ProgressScope(ProgressSink sink, const std::atomic<bool>* cancel = nullptr);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    ProgressSink sink_;
    const ProgressSink* outer_sink_;
    const std::atomic<bool>* outer_cancel_;
};

/// Names a phase whose share of the work cannot be measured, such as
/// "Building indexes…", at once: without it the last measured step (often
/// 99 %) would stand while the phase runs.
void report_phase(std::string_view name);

/// Whether the user asked the call this thread runs to stop.
bool cancel_requested();

/// Reports `done` out of `total` to the thread's sink: the first step at once,
/// then at most every 100 ms, so that reporting costs nothing measurable.
class ProgressMeter {
public:
    explicit ProgressMeter(uint64_t total);

    void step(std::string_view item, uint64_t done);

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(100);

    uint64_t total_;
    Clock::time_point next_report_{};
};
