#include "core/progress.h"

namespace {

// The sink of the call this thread is running, if its host wants reports.
thread_local const ProgressSink* current_sink = nullptr;

}  // namespace

ProgressScope::ProgressScope(ProgressSink sink) : sink_(std::move(sink)), outer_(current_sink) { current_sink = &sink_; }

ProgressScope::~ProgressScope() { current_sink = outer_; }

ProgressMeter::ProgressMeter(uint64_t total) : total_(total) {}

void ProgressMeter::step(std::string_view item, uint64_t done) {
    if (!current_sink) return;
    const auto now = Clock::now();
    if (now < next_report_) return;
    next_report_ = now + kInterval;
    (*current_sink)(ProgressReport{std::string(item), std::min(done, total_), total_});
}
