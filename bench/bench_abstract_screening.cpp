// Title and abstract screening in relevance order, on the labelled reviews of
// ../shared/benchmarks/screening. A simulated reviewer answers each proposed
// paper with its final label (label2), starting from one included and one
// excluded paper chosen by the seed, and the model learns after every answer.
//   bench_abstract_screening simulate DIR [SEEDS]   WSS@95, recall@10 % and the stopping rule per set,
//                                                   beside what the reviews' own title/abstract screening reaches
//   bench_abstract_screening timing DIR            learning one answer and ranking 20,000 papers
// The seeds pick the same starting papers as bench/screening_reference.py.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/abstract_screening/relevance_model.h"
#include "commands/abstract_screening/stopping.h"
#include "commands/abstract_screening/text_features.h"
#include "sources/delimited.h"

namespace {

struct LabelledSet {
    std::string name;
    std::vector<PaperText> papers;
    std::vector<bool> included;        // label2: included in the review
    std::vector<bool> passed_abstract; // label1: passed the review's own title/abstract screening
};

std::string unless_missing(const std::string& text) { return text == "NA" ? std::string() : text; }

LabelledSet read_set(const std::filesystem::path& path) {
    LabelledSet set{path.stem().string(), {}, {}, {}};
    auto reader = DelimitedReader::open(path, ',');
    if (!reader) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<std::string> fields;
    bool header = true;
    while (true) {
        DelimitedReader::Next next = reader->next(fields);
        if (next == DelimitedReader::Next::end) break;
        if (next != DelimitedReader::Next::record) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            std::exit(1);
        }
        if (header) {  // pubmedID,title,keywords,authors,abstracts,label1,label2
            header = false;
            continue;
        }
        set.papers.push_back({unless_missing(fields[1]), unless_missing(fields[4]), unless_missing(fields[2])});
        set.included.push_back(fields[6] == "I");
        set.passed_abstract.push_back(fields[5] == "I");
    }
    return set;
}

std::vector<LabelledSet> read_sets(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".csv") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<LabelledSet> sets;
    for (const auto& path : paths) sets.push_back(read_set(path));
    return sets;
}

struct RunFigures {
    double wss95 = 0;
    double recall_at_10 = 0;
    double stop_recall = 0;      // recall when the stopping rule first said "likely done"
    double stop_fraction = 1;    // share of the papers read by then
    bool stopped = false;
};

RunFigures simulate(const LabelledSet& set, const FeatureMatrix& features, uint64_t seed) {
    std::vector<uint32_t> includes, excludes;
    for (uint32_t row = 0; row < set.included.size(); ++row) (set.included[row] ? includes : excludes).push_back(row);
    const size_t n = set.papers.size();
    const size_t total_includes = includes.size();
    const size_t target = static_cast<size_t>(std::ceil(0.95 * total_includes));
    const size_t tenth = n / 10;

    RelevanceModel model(features);
    std::vector<bool> read(n, false);
    std::vector<bool> answers;  // included flags in reading order
    size_t found = 0;
    RunFigures figures;
    bool target_reached = false;
    auto answer = [&](uint32_t row) {
        read[row] = true;
        answers.push_back(set.included[row]);
        if (set.included[row]) ++found;
        model.set_label(row, set.included[row] ? 1 : -1);
        if (answers.size() == tenth) figures.recall_at_10 = static_cast<double>(found) / total_includes;
        if (!target_reached && found >= target) {
            target_reached = true;
            figures.wss95 = static_cast<double>(n - answers.size()) / n - 0.05;
        }
        if (!figures.stopped) {
            StoppingEstimate estimate = estimate_unread_includes(answers, n - answers.size());
            if (estimate.likely_done) {
                figures.stopped = true;
                figures.stop_recall = static_cast<double>(found) / total_includes;
                figures.stop_fraction = static_cast<double>(answers.size()) / n;
            }
        }
    };
    answer(includes[(seed * 2654435761ULL + 12345) % includes.size()]);
    answer(excludes[(seed * 40503ULL + 777) % excludes.size()]);
    while (answers.size() < n && !(target_reached && answers.size() >= tenth && figures.stopped)) {
        model.train();
        uint32_t best = 0;
        float best_score = -INFINITY;
        for (uint32_t row = 0; row < n; ++row) {
            if (read[row]) continue;
            float score = model.score(row);
            if (score > best_score) {
                best_score = score;
                best = row;
            }
        }
        answer(best);
    }
    return figures;
}

// The figures of a reader who knows which papers the review's own screeners
// passed at title and abstract, reads those first, and among them cannot tell
// the final includes (decided on the full text) from the rest: the expected
// WSS@95 and recall@10 % of reading them in random order. Every final include
// passed title and abstract screening in these sets.
RunFigures abstract_screeners_figures(const LabelledSet& set) {
    const double n = static_cast<double>(set.papers.size());
    const double passed = static_cast<double>(std::count(set.passed_abstract.begin(), set.passed_abstract.end(), true));
    const double includes = static_cast<double>(std::count(set.included.begin(), set.included.end(), true));
    const double tenth = static_cast<double>(set.papers.size() / 10);
    const double target = std::ceil(0.95 * includes);
    RunFigures figures;
    figures.recall_at_10 = std::min(1.0, tenth / passed);
    // The k-th of `includes` marked papers shuffled among `passed` sits at k (passed + 1) / (includes + 1) on average.
    figures.wss95 = (n - target * (passed + 1) / (includes + 1)) / n - 0.05;
    return figures;
}

int run_simulation(const std::filesystem::path& folder, int seeds) {
    std::vector<LabelledSet> sets = read_sets(folder);
    double sum_wss = 0, sum_recall = 0, sum_screeners_wss = 0, sum_screeners_recall = 0;
    int stop_runs = 0, stop_good = 0;
    double stop_fraction_sum = 0;
    std::printf("%-26s %8s %10s   %s   %s\n", "set", "WSS@95", "recall@10%",
                "the review's title/abstract passes read first: WSS@95 recall@10%",
                "stopping rule: runs with recall>=0.95 at stop, mean recall, mean share read");
    for (const LabelledSet& set : sets) {
        FeatureMatrix features = build_text_features(set.papers);
        double wss = 0, recall = 0, stop_recall = 0, stop_fraction = 0;
        int good = 0;
        for (int seed = 0; seed < seeds; ++seed) {
            RunFigures figures = simulate(set, features, static_cast<uint64_t>(seed));
            wss += figures.wss95;
            recall += figures.recall_at_10;
            stop_recall += figures.stopped ? figures.stop_recall : 1.0;
            stop_fraction += figures.stop_fraction;
            if (!figures.stopped || figures.stop_recall >= 0.95) ++good;
        }
        RunFigures screeners = abstract_screeners_figures(set);
        std::printf("%-26s %8.3f %10.3f   %8.3f %10.3f   %d/%d %.3f %.3f\n", set.name.c_str(), wss / seeds, recall / seeds,
                    screeners.wss95, screeners.recall_at_10, good, seeds, stop_recall / seeds, stop_fraction / seeds);
        std::fflush(stdout);
        sum_wss += wss / seeds;
        sum_recall += recall / seeds;
        sum_screeners_wss += screeners.wss95;
        sum_screeners_recall += screeners.recall_at_10;
        stop_runs += seeds;
        stop_good += good;
        stop_fraction_sum += stop_fraction / seeds;
    }
    std::printf("%-26s %8.3f %10.3f   %8.3f %10.3f   %d/%d runs, mean share read %.3f\n", "mean", sum_wss / sets.size(),
                sum_recall / sets.size(), sum_screeners_wss / sets.size(), sum_screeners_recall / sets.size(), stop_good,
                stop_runs, stop_fraction_sum / sets.size());
    return 0;
}

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// 20,000 papers made of the nine sets' records repeated; after 1,000, 5,000
// and 15,000 answers, the time to learn one more answer and score every paper.
int run_timing(const std::filesystem::path& folder) {
    std::vector<LabelledSet> sets = read_sets(folder);
    std::vector<PaperText> papers;
    std::vector<bool> included;
    while (papers.size() < 20000) {
        for (const LabelledSet& set : sets) {
            for (size_t i = 0; i < set.papers.size() && papers.size() < 20000; ++i) {
                papers.push_back(set.papers[i]);
                included.push_back(set.included[i]);
            }
        }
    }
    auto wall_start = std::chrono::steady_clock::now();
    double cpu_start = cpu_seconds();
    FeatureMatrix features = build_text_features(papers);
    std::printf("features of 20000 papers: %.3f s wall, %.3f s cpu, %u columns, %zu entries\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count(),
                cpu_seconds() - cpu_start, features.column_count, features.column.size());
    RelevanceModel model(features);
    uint32_t taught = 0;
    for (uint32_t checkpoint : {1000u, 5000u, 15000u}) {
        for (; taught < checkpoint; ++taught) model.set_label(taught * 7919 % 20000, included[taught * 7919 % 20000] ? 1 : -1);
        model.train();
        std::vector<double> walls, cpus;
        for (int repeat = 0; repeat < 21; ++repeat, ++taught) {
            uint32_t row = taught * 7919 % 20000;
            auto start = std::chrono::steady_clock::now();
            double cpu = cpu_seconds();
            model.set_label(row, included[row] ? 1 : -1);
            model.train();
            std::vector<float> scores = model.score_all();
            std::vector<uint32_t> order(scores.size());
            for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return scores[a] > scores[b]; });
            walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000);
            cpus.push_back((cpu_seconds() - cpu) * 1000);
        }
        std::sort(walls.begin(), walls.end());
        std::sort(cpus.begin(), cpus.end());
        std::printf("after %u answers: learn one more + rank 20000: median %.1f ms wall, %.1f ms cpu; slowest %.1f ms wall, %.1f ms cpu\n",
                    checkpoint, walls[walls.size() / 2], cpus[cpus.size() / 2], walls.back(), cpus.back());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "simulate") return run_simulation(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5);
    if (argc >= 3 && std::string(argv[1]) == "timing") return run_timing(argv[2]);
    std::fprintf(stderr, "usage: bench_abstract_screening simulate DIR [SEEDS] | timing DIR\n");
    return 2;
}
