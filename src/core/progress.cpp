#include "core/progress.h"

namespace {

// The sink of the call this thread is running, if its host wants reports, and
// the flag its host raises to cancel it, if the host can.
thread_local const ProgressSink* current_sink = nullptr;
thread_local const std::atomic<bool>* current_cancel = nullptr;

}  // namespace

ProgressScope::ProgressScope(ProgressSink sink, const std::atomic<bool>* cancel)
    : sink_(std::move(sink)), outer_sink_(current_sink), outer_cancel_(current_cancel) {
    current_sink = &sink_;
    current_cancel = cancel;
}

ProgressScope::~ProgressScope() {
    current_sink = outer_sink_;
    current_cancel = outer_cancel_;
}

void report_phase(std::string_view name) {
    if (current_sink) (*current_sink)(ProgressReport{std::string(name), 0, 0});
}

bool cancel_requested() { return current_cancel && current_cancel->load(std::memory_order_relaxed); }

ProgressMeter::ProgressMeter(uint64_t total) : total_(total) {}

void ProgressMeter::step(std::string_view item, uint64_t done) {
    if (!current_sink) return;
    const auto now = Clock::now();
    if (now < next_report_) return;
    next_report_ = now + kInterval;
    (*current_sink)(ProgressReport{std::string(item), std::min(done, total_), total_});
}
