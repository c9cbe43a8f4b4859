// Times read_workbook on one workbook and, for xlsx, the same reading done by
// openpyxl in read-only mode in the same run, so the ratio can be tracked.
//
// usage: bench_workbook FILE [RUNS]   (make a file with bench/make_xlsx.py)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sources/workbook/workbook.h"

namespace {

// User plus system time of the whole process, so work done on other threads counts too. Only the
// difference of two calls is used.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double cells = 0, wall = 0, cpu = 0;
};

void print(const char* who, const Timing& t) {
    std::printf("%-9s %10.0f cells  wall %7.3f s  cpu %7.3f s  %12.0f cells/s (wall)  %12.0f cells/s (cpu)\n", who,
                t.cells, t.wall, t.cpu, t.cells / t.wall, t.cells / t.cpu);
}

// The best wall time and the best CPU time of `runs` readings (the machine may be shared).
bool time_vantrel(const std::filesystem::path& file, int runs, Timing& best) {
    for (int run = 0; run < runs; ++run) {
        const auto wall_start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_seconds();
        auto table = read_workbook(file);
        // Both clocks are read while the table is still alive, so freeing it is not timed.
        const double cpu = cpu_seconds() - cpu_start;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        if (!table) {
            std::fprintf(stderr, "%s\n", table.error().sentence.c_str());
            return false;
        }
        // The header row counts as one more row: 999 rows under 10 headers give 10000 cells.
        const double cells = static_cast<double>(table->rows.size() + 1) * static_cast<double>(table->headers.size());
        best.cells = cells;
        // The first run has to set the figures, since a minimum against the initial 0 would stay
        // 0. The two minima may come from different runs.
        best.wall = run == 0 ? wall : std::min(best.wall, wall);
        best.cpu = run == 0 ? cpu : std::min(best.cpu, cpu);
    }
    return true;
}

// The script is looked up beside this source file, by the path known at compile time, and must
// print cells, wall and CPU seconds in that order.
bool time_openpyxl(const std::filesystem::path& file, Timing& result) {
    const auto script = std::filesystem::path(__FILE__).parent_path() / "read_xlsx_openpyxl.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    const bool read = std::fscanf(pipe, "%lf %lf %lf", &result.cells, &result.wall, &result.cpu) == 3;
    // pclose comes first in the condition so that the child is waited for even when its output
    // could not be parsed.
    return pclose(pipe) == 0 && read;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path file = argv[1];
    // atoi gives 0 for text that is no number, which is raised to 1: with no run at all the rates
    // would divide by zero.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    Timing ours;
    if (!time_vantrel(file, runs, ours)) return 1;
    print("vantrel", ours);
    // Shows this line before the slower reference starts, even when the output goes to a pipe.
    std::fflush(stdout);

    if (file.extension() != ".xlsx") return 0;
    Timing reference;
    if (!time_openpyxl(file, reference)) {
        std::fprintf(stderr, "the openpyxl reference could not run\n");
        return 1;
    }
    print("openpyxl", reference);
    // Each rate uses its reader's own cell count: 10000 cells in 0.5 s against 10000 in 2 s is
    // 20000 to 5000, or 4.0x.
    std::printf("ratio     %.1fx faster (wall), %.1fx faster (cpu)\n", (ours.cells / ours.wall) / (reference.cells / reference.wall),
                (ours.cells / ours.cpu) / (reference.cells / reference.cpu));
    return 0;
}
