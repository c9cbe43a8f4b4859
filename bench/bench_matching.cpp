// Journal matching speed: the first ranking_index call of a process (loading
// the five bundled lists and building the level-1 index), the build of a
// second level, and match_journal per call over the ABDC titles.
//
// The first figure exists once per process: run the program a few times.
// Reference on the same machine: one table lookup of each title key.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "journals/matching.h"

namespace {

using Clock = std::chrono::steady_clock;

// The machine is shared, so both the wall time and this thread's CPU time, and
// the page faults (first touches of memory), which dominate a first load on a
// virtual machine where each costs several microseconds.
struct Timing {
    double wall_ms;
    double cpu_ms;
    long page_faults;
};

long thread_page_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

template <class Work>
Timing time_of(Work work) {
    auto wall_start = Clock::now();
    double cpu_start = thread_cpu_ms();
    long faults_start = thread_page_faults();
    work();
    return {std::chrono::duration<double, std::milli>(Clock::now() - wall_start).count(), thread_cpu_ms() - cpu_start,
            thread_page_faults() - faults_start};
}

void report(const char* what, Timing timing, const char* goal) {
    std::printf("%-58s %7.1f ms wall %7.1f ms CPU %6ld faults  %s\n", what, timing.wall_ms, timing.cpu_ms,
                timing.page_faults, goal);
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Nanoseconds per call of `work(i)` for each i, each timed over a batch.
template <class Work>
std::vector<double> nanoseconds_per_call(size_t count, Work work) {
    constexpr int batch = 50;
    std::vector<double> times;
    times.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto start = Clock::now();
        for (int repeat = 0; repeat < batch; ++repeat) work(i);
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch);
    }
    return times;
}

}  // namespace

int main() {
    TITLE_MATCHING = 1;
    Timing first_call = time_of([] { ranking_index(); });
    TITLE_MATCHING = 2;
    Timing second_level = time_of([] { ranking_index(); });
    TITLE_MATCHING = 1;
    Timing level1_rebuild = time_of([] { build_ranking_index(bundled_reference_lists(), 1); });

    const auto& abdc = ABDC();
    size_t sink = 0;
    auto match_times = nanoseconds_per_call(abdc.size(), [&](size_t i) {
        sink += match_journal(abdc[i].title, abdc[i].issn, 1).matched_by.size();
    });

    auto index = ranking_index();
    std::vector<std::string> keys;
    for (const AbdcEntry& row : abdc) keys.push_back(normalize_title_at(row.title, 1));
    auto lookup_times = nanoseconds_per_call(keys.size(), [&](size_t i) {
        sink += index->abdc_by_title.contains(keys[i]);
    });

    report("first ranking_index call (load five lists, level-1 index)", first_call, "(goal <= 120 ms)");
    report("another level's index build (level 2)", second_level, "(goal <= 40 ms)");
    report("level-1 index built again (lists loaded)", level1_rebuild, "");
    std::printf("%-58s %7.3f us  (goal <= 2 us)\n", "match_journal, median over the ABDC titles",
                median(match_times) / 1000);
    std::printf("%-58s %7.3f us\n", "reference: one hash lookup of a title key, median", median(lookup_times) / 1000);
    return sink == 0 ? 1 : 0;
}
