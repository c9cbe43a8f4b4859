/*
 * Picks the next paper to screen and gives a paper's relevance, both from one stage cached for the
 * process. Each public function takes the lock and asks current_stage for that stage, which is
 * reloaded when the project, scope rule or scope fingerprint differs and then brought up to date
 * from the decision log. Decisions land both in the per-row states, which tell which papers are
 * still open, and in the model's labels. Relevance needs at least one include and one exclude, and
 * the model is trained before its scores are read.
 */
#include "commands/abstract_screening/ranking.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "commands/abstract_screening/relevance_model.h"
#include "commands/abstract_screening/stage_queries.h"
#include "commands/abstract_screening/text_features.h"
#include "core/digest.h"

namespace {

// Row count and highest rowid together tell whether the scope's papers have changed since the
// stage was loaded. An empty scope has no maximum, so it reads as 0.
constexpr std::string_view kScopeFingerprint = R"sql(SELECT COUNT(*), COALESCE(MAX(p.rowid), 0) FROM )sql";

// Keywords of both kinds reach the model as one list.
constexpr std::string_view kScopeTexts = R"sql(SELECT p.id, p.title, COALESCE(t.abstract, ''),
           COALESCE(t.author_keywords, '') || ';' || COALESCE(t.index_keywords, '')
    FROM (SELECT p.rowid AS paper_rowid, p.id, p.title FROM )sql";
// The left join keeps papers that have no row in paper_texts; they are ranked on their title
// alone. The sort makes row numbers follow import order.
constexpr std::string_view kScopeTextsEnd = R"sql() p
    LEFT JOIN paper_texts t ON t.paper_id = p.id
    ORDER BY p.paper_rowid)sql";

// Each logged change since the last one seen, with the paper's decision now.
constexpr std::string_view kChangesSince = R"sql(SELECT e.id, e.paper_id, d.decision
    FROM abstract_decision_events e
    LEFT JOIN abstract_decisions d ON d.paper_id = e.paper_id
    WHERE e.id > ?1 ORDER BY e.id)sql";

// maybe is kept apart from undecided so that such a paper is not offered again, although the model
// gets label 0 for both.
enum PaperState : int8_t { undecided = 0, included = 1, excluded = -1, maybe = 2 };

// One row number stands for the same paper in paper_ids, state, the feature matrix and the model.
// The model is built from *features, so features is declared before it and destroyed after it.
struct StageModel {
    std::string project_path;
    std::optional<std::string> scope_rule;
    int64_t paper_count = 0;
    int64_t largest_rowid = 0;
    std::vector<std::string> paper_ids;  // rows in import order
    std::unordered_map<std::string, uint32_t> row_of;
    std::unique_ptr<FeatureMatrix> features;
    std::unique_ptr<RelevanceModel> model;
    std::vector<PaperState> state;
    // The id of the last event applied; 0 makes a freshly loaded stage replay the whole log.
    int64_t last_change = 0;
};

// Guards the cache and the stage it owns. The public functions hold it to their end because they
// go on using the pointer that current_stage returns.
std::mutex cache_mutex;
std::unique_ptr<StageModel> cache;  // the stage last used in this process

Result<std::pair<int64_t, int64_t>> read_fingerprint(Database& database, const std::optional<std::string>& rule) {
    Statement statement = TRY(database.prepare(std::string(kScopeFingerprint) + std::string(kScopePapers)));
    TRY_VOID(statement.bind(1, rule));
    if (!TRY(statement.step())) return fail("no row");
    return std::pair{TRY(statement.column_int<int64_t>(0)), TRY(statement.column_int<int64_t>(1))};
}

Result<std::unique_ptr<StageModel>> load_stage(Database& database, const std::string& project_path,
                                               const std::optional<std::string>& rule,
                                               std::pair<int64_t, int64_t> fingerprint) {
    auto stage = std::make_unique<StageModel>();
    stage->project_path = project_path;
    stage->scope_rule = rule;
    stage->paper_count = fingerprint.first;
    stage->largest_rowid = fingerprint.second;
    Statement rows = TRY(database.prepare(std::string(kScopeTexts) + std::string(kScopePapers) + std::string(kScopeTextsEnd)));
    TRY_VOID(rows.bind(1, rule));
    std::vector<PaperText> texts;
    while (TRY(rows.step())) {
        // The size before the push is the new paper's row number, so this must come before the id
        // is appended: the first paper gets 0.
        stage->row_of.emplace(TRY(rows.column_text(0)), static_cast<uint32_t>(stage->paper_ids.size()));
        stage->paper_ids.push_back(TRY(rows.column_text(0)));
        texts.push_back({TRY(rows.column_text(1)), TRY(rows.column_text(2)), TRY(rows.column_text(3))});
    }
    stage->features = std::make_unique<FeatureMatrix>(build_text_features(texts));
    stage->model = std::make_unique<RelevanceModel>(*stage->features);
    stage->state.assign(stage->paper_ids.size(), undecided);
    return stage;
}

// A paper with no decision now has a null here, which equals none of the three words and so
// becomes undecided again.
PaperState state_of(std::optional<std::string> decision) {
    if (decision == "include") return included;
    if (decision == "exclude") return excluded;
    if (decision == "maybe") return maybe;
    return undecided;
}

// Applies the decision changes logged since the model last looked.
Status catch_up(Database& database, StageModel& stage) {
    Statement changes = TRY(database.prepare(kChangesSince));
    TRY_VOID(changes.bind(1, stage.last_change));
    while (TRY(changes.step())) {
        // Moved on before the scope test, so that events of papers outside the scope are not read
        // again on the next call.
        stage.last_change = TRY(changes.column_int<int64_t>(0));
        auto row = stage.row_of.find(TRY(changes.column_text(1)));
        if (row == stage.row_of.end()) continue;  // a paper outside the scope
        // This is the decision as it stands now, not as it was at the event. A paper with three
        // new events gets the same state three times, and set_label returns at once on a repeated
        // label.
        PaperState state = state_of(TRY(changes.column_optional_text(2)));
        stage.state[row->second] = state;
        stage.model->set_label(row->second, state == included ? 1 : state == excluded ? -1 : 0);
    }
    return {};
}

// The stage of this project and scope, brought up to date.
Result<StageModel*> current_stage(Database& database, const std::string& project_path) {
    std::optional<std::string> rule = TRY(read_scope_rule(database));
    auto fingerprint = TRY(read_fingerprint(database, rule));
    if (!cache || cache->project_path != project_path || cache->scope_rule != rule ||
        cache->paper_count != fingerprint.first || cache->largest_rowid != fingerprint.second) {
        // The old stage is freed before the new one is built, so the two are not in memory
        // together. If loading fails the cache stays empty and the next call loads again.
        cache.reset();
        cache = TRY(load_stage(database, project_path, rule, fingerprint));
    }
    TRY_VOID(catch_up(database, *cache));
    return cache.get();
}

bool can_rank(const StageModel& stage) {
    return stage.model->include_count() > 0 && stage.model->exclude_count() > 0;
}

// A logistic curve that keeps the order of the scores: 0 gives 0.5, 1 gives about 0.88 and -1
// about 0.12.
double relevance_of_score(float score) { return 1.0 / (1.0 + std::exp(-2.0 * score)); }

// A fixed shuffle: the same paper keeps its place from call to call.
uint64_t shuffled_place(const std::string& paper_id) {
    uint64_t hash = fnv1a(paper_id, 0x6A09E667F3BCC909ULL);
    return hash ^ (hash >> 31);
}

std::optional<uint32_t> next_in_import_order(const StageModel& stage) {
    for (uint32_t row = 0; row < stage.state.size(); ++row) {
        if (stage.state[row] == undecided) return row;
    }
    return std::nullopt;
}

// Takes the open paper with the smallest shuffled place. No order is stored: deciding one paper
// leaves the others in the same sequence, and a tie goes to the earlier import.
std::optional<uint32_t> next_in_random_order(const StageModel& stage) {
    std::optional<uint32_t> best;
    uint64_t best_place = 0;
    for (uint32_t row = 0; row < stage.state.size(); ++row) {
        if (stage.state[row] != undecided) continue;
        uint64_t place = shuffled_place(stage.paper_ids[row]);
        if (!best || place < best_place) {
            best = row;
            best_place = place;
        }
    }
    return best;
}

// Training comes first because labels may have changed since the last scores. The strict
// comparison gives equal scores to the paper imported first.
std::optional<uint32_t> next_by_relevance(StageModel& stage) {
    stage.model->train();
    std::optional<uint32_t> best;
    float best_score = 0;
    for (uint32_t row = 0; row < stage.state.size(); ++row) {
        if (stage.state[row] != undecided) continue;
        float score = stage.model->score(row);
        if (!best || score > best_score) {
            best = row;
            best_score = score;
        }
    }
    return best;
}

}  // namespace

Result<std::optional<RankedChoice>> choose_next_paper(Database& database, const std::string& project_path,
                                                      const std::string& order) {
    std::lock_guard lock(cache_mutex);
    StageModel* stage = TRY(with_sentence(current_stage(database, project_path), "The papers to screen could not be read."));
    // Without both an include and an exclude, relevance falls back to import order, and the choice
    // reports the order really used.
    std::string in_effect = order == "relevance" && !can_rank(*stage) ? "import" : order;
    std::optional<uint32_t> row = in_effect == "relevance" ? next_by_relevance(*stage)
                                  : in_effect == "random"  ? next_in_random_order(*stage)
                                                           : next_in_import_order(*stage);
    if (!row) return std::optional<RankedChoice>();
    RankedChoice choice{stage->paper_ids[*row], std::nullopt, in_effect};
    // Relevance is filled in whatever the order, so a paper picked at random or by import carries
    // one too once both classes exist.
    if (can_rank(*stage)) {
        stage->model->train();
        choice.relevance = relevance_of_score(stage->model->score(*row));
    }
    return std::optional<RankedChoice>(std::move(choice));
}

Result<std::optional<double>> paper_relevance(Database& database, const std::string& project_path,
                                              const std::string& paper_id) {
    std::lock_guard lock(cache_mutex);
    StageModel* stage = TRY(with_sentence(current_stage(database, project_path), "The papers to screen could not be read."));
    auto row = stage->row_of.find(paper_id);
    // A paper outside the scope gives an empty result, not an error, as does a model still missing
    // one of the classes.
    if (row == stage->row_of.end() || !can_rank(*stage)) return std::optional<double>();
    stage->model->train();
    return std::optional<double>(relevance_of_score(stage->model->score(row->second)));
}
