// Screening on a large project: two runs, decision pages in every order with
// and without a search, and the export of a whole run. Prints one line per
// figure, "name seconds", for bench/screening_floor.py to set beside the
// sqlite3 shell doing the same statements; also writes the run's inserts as
// SQL text for that shell.
//   bench_screening PROJECT.vantrel OUT_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands/screening/export.h"
#include "commands/screening/history.h"
#include "commands/screening/run.h"
#include "core/sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

template <class F>
auto timed(const char* name, F&& work) {
    auto start = Clock::now();
    auto result = work();
    std::printf("%s %.4f\n", name, seconds_since(start));
    if (!result) {
        std::fprintf(stderr, "%s: %s\n", name, result.error().sentence.c_str());
        std::exit(1);
    }
    return *result;
}

// The best of a few runs: a page takes milliseconds and one run is noisy.
template <class F>
void best_of(const std::string& name, F&& work) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        auto result = work();
        best = std::min(best, seconds_since(start));
        if (!result) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), result.error().sentence.c_str());
            std::exit(1);
        }
    }
    std::printf("%s %.4f\n", name.c_str(), best);
}

// The statements a run executes, with the values it bound, as text for the
// sqlite3 shell, under a new run id so that they can go into a copy of the
// project taken before the runs.
void write_run_sql(const std::string& project, const ScreeningSummary& run, const std::filesystem::path& out) {
    Database database = *Database::open(std::filesystem::path(project) / "dataset.db");
    Statement rows = *database.prepare(
        "SELECT 'INSERT INTO paper_screening(paper_id, rule_id, decision, reason, qualifying_list, qualifying_grade, "
        "match_method, decided_at) VALUES (' || quote(paper_id) || ', ''floor-' || rule_id || ''', ' || quote(decision) "
        "|| ', ' || quote(reason) || ', ' || quote(qualifying_list) || ', ' || quote(qualifying_grade) || ', ' || "
        "quote(match_method) || ', ' || quote(decided_at) || ');' FROM paper_screening WHERE rule_id = ?1");
    (void)rows.bind(1, run.rule_id);
    Statement head = *database.prepare(
        "SELECT 'INSERT INTO screening_rules(id, label, rule_json, data_manifest, created_at, included_count, "
        "excluded_count) VALUES (''floor-' || id || ''', ' || quote(label) || ', ' || quote(rule_json) || ', ' || "
        "quote(data_manifest) || ', ' || quote(created_at) || ', 0, 0);' FROM screening_rules WHERE id = ?1");
    (void)head.bind(1, run.rule_id);
    std::ofstream sql(out, std::ios::binary);
    sql << "BEGIN DEFERRED;\n";
    if (*head.step()) sql << *head.column_text(0) << '\n';
    while (*rows.step()) sql << *rows.column_text(0) << '\n';
    sql << "UPDATE screening_rules SET included_count = " << run.included << ", excluded_count = " << run.excluded
        << " WHERE id = 'floor-" << run.rule_id << "';\nCOMMIT;\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_screening PROJECT.vantrel OUT_DIR\n");
        return 2;
    }
    const std::string project = argv[1];
    const std::filesystem::path out = argv[2];

    timed("index", [] { return Result<bool>(ranking_index() != nullptr); });

    QualityRule default_rule;
    default_rule.abdc = AbdcCriterion{"2025", "A"};
    QualityRule all_lists;
    all_lists.abdc = AbdcCriterion{"2022", "B"};
    all_lists.abs = AbsCriterion{"3"};
    all_lists.scopus = ScopusCriterion{"Q2"};
    all_lists.ft50 = true;
    all_lists.year_from = 2000;
    all_lists.year_to = 2020;
    const ScreeningSummary first = timed("run_default", [&] { return apply_quality_screening(project, "default", default_rule); });
    write_run_sql(project, first, out / "run_default.sql");
    const ScreeningSummary second = timed("run_all_lists", [&] { return apply_quality_screening(project, "all lists", all_lists); });
    write_run_sql(project, second, out / "run_all_lists.sql");
    std::printf("rule_id %s\npapers %llu\n", first.rule_id.c_str(),
                static_cast<unsigned long long>(first.included + first.excluded));

    for (const char* sort : {"paper", "title", "year", "journal", "citations"}) {
        for (const char* query : {"", "smith"}) {
            best_of(std::string("page_") + sort + (*query ? "_search" : ""), [&] {
                return list_screening_decisions(project, first.rule_id, "all", query, std::string(sort), 200, 0);
            });
        }
    }

    const std::filesystem::path csv = out / "screening-all.csv";
    std::filesystem::remove(csv);
    timed("export", [&] { return export_screening_csv(project, first.rule_id, "all", csv.string()); });
    return 0;
}
