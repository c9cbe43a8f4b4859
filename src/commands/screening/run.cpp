/*
 * Applies a quality rule to every paper of a project and stores the outcome as a new run. Inside
 * one write transaction, apply_quality_screening inserts the run with zero totals, write_decisions
 * adds a decision for each paper, and the totals are filled in before the commit. A paper is first
 * judged on its own year, type and language; only if it passes is its journal looked up in the
 * ranking lists. That second verdict depends on the journal alone, so it is worked out once per
 * journal and reused for its other papers.
 */
#include "commands/screening/run.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "commands/project/database.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/kill_point.h"
#include "core/sqlite.h"
#include "core/text.h"

namespace {

// The totals start at 0 because they are known only after the last paper; kUpdateCounts sets them
// in the same transaction.
constexpr const char* kInsertRun = R"sql(INSERT INTO screening_rules(
                id, label, rule_json, data_manifest, created_at,
                included_count, excluded_count
            ) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0))sql";
// The first four columns match those of the shorter query below, so read_paper can use the same
// positions for both. A NULL type or language becomes empty text, which eligibility_failure
// reports as not recorded.
constexpr const char* kSelectPapers = R"sql(SELECT id, COALESCE(source_title, ''), COALESCE(issn, ''),
                        publication_year, COALESCE(document_type, ''),
                        COALESCE(language, '')
                 FROM papers)sql";
// A rule that tests neither the document type nor the language reads the
// papers without them.
constexpr const char* kSelectPapersWithoutTypes = R"sql(SELECT id, COALESCE(source_title, ''), COALESCE(issn, ''),
                        publication_year
                 FROM papers)sql";
// The parameters are numbered in the order in which write_decisions passes its values to execute.
constexpr const char* kInsertDecision = R"sql(INSERT INTO paper_screening(
                    paper_id, rule_id, decision, reason, qualifying_list,
                    qualifying_grade, match_method, decided_at
                ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))sql";
constexpr const char* kUpdateCounts = R"sql(UPDATE screening_rules SET included_count = ?1, excluded_count = ?2
             WHERE id = ?3)sql";



// An exclusion names no list or grade, and its match method is the word "None", whatever caused
// it.
JournalDecision excluded(std::string reason) { return JournalDecision{"None", std::move(reason), {}, {}, false}; }

JournalDecision included(std::string list, std::string grade, std::string method, std::string reason) {
    return JournalDecision{std::move(method), std::move(reason), std::move(list), std::move(grade), true};
}

// Both ranks must exist. A journal graded A (3) meets a minimum of B (2), while a grade without a
// rank meets nothing, not even the lowest minimum.
bool meets(std::optional<int> rank, std::optional<int> minimum) { return rank && minimum && *rank >= *minimum; }

// The row is a position in the list that was searched, so it means nothing without knowing which
// list that was. The method points at a string literal, which lives as long as the program.
struct FoundRow {
    uint32_t row;
    const char* method;
};

// The ABDC row for a rule's edition: found by ISSN, else by title, as in
// matching; where later rows share the key that found it, the first of all of
// them that rates the edition, so that a journal split over two rows is judged
// on the rating it has. Without any such row the owning row stands (unrated).
std::optional<FoundRow> abdc_row_for_edition(const RankingIndex& index, const std::string& issn_key,
                                             const std::vector<std::string>& variants, std::string_view edition) {
    // A missing rating and an empty one both count as unrated for the edition.
    auto rates = [&](uint32_t row) { return !abdc_rating(index.lists.abdc[row], edition).value_or("").empty(); };
    auto rated = [&](uint32_t owner, const KeyTable& later, std::string_view key) {
        if (rates(owner)) return owner;
        // If the owner is row 10 and unrated, and the later rows are 11 (unrated) and 40 (rated),
        // row 40 is returned.
        for (uint32_t row : index.later_abdc(later, key)) {
            if (rates(row)) return row;
        }
        return owner;
    };
    // An ISSN match settles the search: the title is not tried, even when none of the rows under
    // that ISSN rates the edition.
    if (auto found = index.abdc_by_issn.find(issn_key)) {
        return FoundRow{rated(*found, index.abdc_later_by_issn, issn_key), "ISSN"};
    }
    if (auto found = find_first_variant(index.abdc_by_title, variants)) {
        // The later rows are looked up under the variant that matched, which need not be the first
        // one in the list.
        return FoundRow{rated(found->value, index.abdc_later_by_title, found->key), "Title"};
    }
    return std::nullopt;
}

// No verdict here means only that ABDC does not qualify the journal, because it was not found, is
// unrated or is graded too low. journal_verdict then goes on to the next list.
std::optional<JournalDecision> abdc_verdict(const RankingIndex& index, const AbdcCriterion& criterion,
                                            const std::string& issn_key, const std::vector<std::string>& variants) {
    auto found = abdc_row_for_edition(index, issn_key, variants, criterion.edition);
    if (!found) return std::nullopt;
    std::optional<std::string_view> rating = abdc_rating(index.lists.abdc[found->row], criterion.edition);
    // The owning row may still be unrated at this point. An absent rating stops at the first test,
    // and an empty one has no rank, so meets refuses it.
    if (!rating || !meets(abdc_grade_rank(*rating), abdc_grade_rank(criterion.min_grade))) return std::nullopt;
    const std::string grade(*rating);
    return included("ABDC", grade, found->method,
                    "ABDC " + criterion.edition + " grade " + grade + " meets the minimum " + criterion.min_grade);
}

// Works like the ABDC verdict but without editions: the single row found by ISSN, or else by
// title, is judged on the one grade it holds.
std::optional<JournalDecision> abs_verdict(const RankingIndex& index, const AbsCriterion& criterion,
                                           const std::string& issn_key, const std::vector<std::string>& variants) {
    std::optional<FoundRow> found;
    if (auto by_issn = index.abs_by_issn.find(issn_key)) {
        found = FoundRow{*by_issn, "ISSN"};
    } else if (auto by_title = find_first_variant(index.abs_by_title, variants)) {
        found = FoundRow{by_title->value, "Title"};
    }
    if (!found) return std::nullopt;
    const std::string grade(index.lists.abs[found->row].grade);
    if (!meets(abs_grade_rank(grade), abs_grade_rank(criterion.min_grade))) return std::nullopt;
    return included("ABS", grade, found->method,
                    "ABS/AJG grade " + grade + " meets the minimum " + criterion.min_grade);
}

std::optional<JournalDecision> scopus_verdict(const RankingIndex& index, const ScopusCriterion& criterion,
                                              const std::string& issn_key, const std::vector<std::string>& variants) {
    auto found = find_scopus_source(index, issn_key, variants);
    if (!found) return std::nullopt;
    // A source can be on the list without a quartile; it then yields no verdict, just like a
    // journal that was not found.
    const std::optional<std::string_view> quartile = index.lists.scopus_sources[found->position].quartile;
    if (!quartile || !meets(quartile_rank(*quartile), quartile_rank(criterion.min_quartile))) return std::nullopt;
    const std::string grade(*quartile);
    // The position came from either key, and by_issn tells which one, so that the stored match
    // method is the one really used.
    return included("Scopus", grade, found->by_issn ? "ISSN" : "Title",
                    "SJR quartile " + grade + " meets the minimum " + criterion.min_quartile);
}

// Matches by title alone and takes no ISSN. Being on the list is the whole test, so there is no
// minimum to compare and "FT50" is stored as both list and grade.
std::optional<JournalDecision> ft50_verdict(const RankingIndex& index, const std::vector<std::string>& variants) {
    for (const std::string& variant : variants) {
        if (index.ft50_titles.contains(variant)) return included("FT50", "FT50", "Title", "The journal is on the FT50 list");
    }
    return std::nullopt;
}

// What the run counts besides the stored decisions.
struct Tally {
    uint64_t included = 0;
    uint64_t excluded = 0;
    // A part of excluded, not an addition to it: a paper without a journal title counts here
    // whatever it was excluded for, for example its year.
    uint64_t excluded_missing_journal = 0;
    std::map<std::string, uint64_t> reasons;  // of excluded papers, in byte order
};

// One paper as read for screening; the texts view the statement's row and
// hold until its next step.
struct PaperRow {
    std::string_view id;
    std::string_view source_title;
    std::string_view issn;
    std::optional<int32_t> year;
    std::string_view document_type;
    std::string_view language;
};

// with_types must agree with the query the statement was prepared from, since the shorter one has
// no columns 4 and 5. The two views then stay empty, which does no harm: that query is used only
// when the rule tests neither field.
Result<PaperRow> read_paper(const Statement& papers, bool with_types) {
    PaperRow paper;
    paper.id = TRY(papers.column_text_view(0));
    paper.source_title = TRY(papers.column_text_view(1));
    paper.issn = TRY(papers.column_text_view(2));
    paper.year = TRY(papers.column_optional_int<int32_t>(3));
    if (with_types) {
        paper.document_type = TRY(papers.column_text_view(4));
        paper.language = TRY(papers.column_text_view(5));
    }
    return paper;
}

// The verdict of each journal met so far in one run, judged when its first
// paper is read; the key is the source title and the ISSN as stored.
class JournalVerdicts {
public:
    // Keeps references only, so the index and the rule must outlive this object.
    JournalVerdicts(const RankingIndex& index, const QualityRule& rule) : index_(index), rule_(rule) {}

    // The returned reference stays valid while more journals are added, because an unordered_map
    // does not move its elements when it grows.
    const JournalDecision& of(std::string_view title, std::string_view issn) {
        key_.clear();
        const auto title_size = static_cast<uint32_t>(title.size());
        // The title's length goes in front so that two different pairs cannot form the same key.
        // Title "AB" with ISSN "C" and title "A" with ISSN "BC" would both read "ABC"; the lengths
        // 2 and 1 keep them apart.
        key_.append(reinterpret_cast<const char*>(&title_size), sizeof title_size).append(title).append(issn);
        auto found = verdicts_.find(key_);
        // emplace stores its own copy of the key, so key_ is free to be overwritten by the next
        // call.
        if (found == verdicts_.end()) found = verdicts_.emplace(key_, journal_verdict(index_, rule_, title, issn)).first;
        return found->second;
    }

private:
    const RankingIndex& index_;
    const QualityRule& rule_;
    std::unordered_map<std::string, JournalDecision> verdicts_;
    std::string key_;  // reused, so that a journal met before costs no allocation
};

// Decides every paper and inserts its decision row, counting as it goes.
Result<Tally> write_decisions(Database& database, const RankingIndex& index, const QualityRule& rule,
                              const std::string& rule_id, const std::string& decided_at) {
    // One tested field is enough to need the longer query, as it brings both columns.
    const bool with_types = !rule.document_types.empty() || !rule.languages.empty();
    // This statement stays in the middle of its scan while the other one inserts. The inserts go
    // to paper_screening and not to papers, so they do not disturb the rows still to be read.
    Statement papers = TRY(with_sentence(database.prepare(with_types ? kSelectPapers : kSelectPapersWithoutTypes),
                                         "The project papers could not be read for screening."));
    Statement insert =
        TRY(with_sentence(database.prepare(kInsertDecision), "The screening decisions could not be prepared."));
    JournalVerdicts verdicts(index, rule);
    Tally tally;
    for (;;) {
        bool has_row = TRY(with_sentence(papers.step(), "A paper record is damaged."));
        if (!has_row) return tally;
        // The texts in paper point into the current row, so everything that uses them, the insert
        // included, must happen before the next step.
        const PaperRow paper = TRY(with_sentence(read_paper(papers, with_types), "A paper record is damaged."));

        // Declared outside the branch because decision may point to it until the insert below has
        // run.
        JournalDecision ineligible;
        const JournalDecision* decision = nullptr;
        // The paper's own fields come first, so a paper outside the year window is excluded for
        // its year even if its journal would qualify. It also keeps reasons that belong to one
        // paper out of the verdicts shared by a journal.
        if (auto reason = rule.eligibility_failure(paper.year, paper.document_type, paper.language)) {
            ineligible = excluded(std::move(*reason));
            decision = &ineligible;
        } else {
            decision = &verdicts.of(paper.source_title, paper.issn);
        }

        if (decision->included) {
            ++tally.included;
        } else {
            ++tally.excluded;
            // Only the count uses the shortened group; the row inserted below keeps the full
            // reason with the paper's own value.
            ++tally.reasons[rule.reason_group(decision->reason)];
            if (trim(paper.source_title).empty()) ++tally.excluded_missing_journal;
        }
        TRY_VOID(with_sentence(insert.execute(paper.id, rule_id,
                                              std::string_view(decision->included ? "included" : "excluded"),
                                              decision->reason, decision->qualifying_list, decision->qualifying_grade,
                                              decision->match_method, decided_at),
                               "A screening decision could not be saved."));
        kill_point("screening-decision");
    }
}

// Every group of reasons by count, largest first; equal counts keep their byte order.
std::vector<std::pair<std::string, uint64_t>> by_frequency(const std::map<std::string, uint64_t>& reasons) {
    std::vector<std::pair<std::string, uint64_t>> ordered(reasons.begin(), reasons.end());
    // The map hands the groups over in byte order and a stable sort leaves ties alone: counts A 2,
    // B 5, C 2 come out as B, A, C.
    std::ranges::stable_sort(ordered, std::ranges::greater{}, &std::pair<std::string, uint64_t>::second);
    return ordered;
}

}  // namespace

JournalDecision journal_verdict(const RankingIndex& index, const QualityRule& rule, std::string_view title,
                                std::string_view issn) {
    // A blank title settles the verdict before the ISSN is looked at.
    if (trim(title).empty()) return excluded("The paper has no journal title, so quality lists cannot be checked");
    // The variants are made at the index's own level, because the title tables they are looked up
    // in were built at that level.
    const std::vector<std::string> variants = title_variants_at(title, index.level);
    const std::string issn_key = normalize_issn(issn);
    std::optional<JournalDecision> verdict;
    // The lists are alternatives: meeting one threshold is enough. They are tried in the order
    // ABDC, ABS, Scopus, FT50 and the first success ends the search, so a journal that meets both
    // ABDC and Scopus is recorded under ABDC.
    if (rule.abdc) verdict = abdc_verdict(index, *rule.abdc, issn_key, variants);
    if (!verdict && rule.abs) verdict = abs_verdict(index, *rule.abs, issn_key, variants);
    if (!verdict && rule.scopus) verdict = scopus_verdict(index, *rule.scopus, issn_key, variants);
    if (!verdict && rule.ft50) verdict = ft50_verdict(index, variants);
    if (verdict) return std::move(*verdict);
    // Without any list threshold the journal has nothing to fail, so a paper that passed the
    // eligibility checks is included, with no list or grade to name.
    if (!rule.has_list_criterion()) return JournalDecision{"None", "No journal-quality criterion applied", {}, {}, true};
    return excluded("No enabled ranking list met its threshold for this journal");
}

Result<ScreeningSummary> apply_quality_screening(const std::string& project_path, const std::string& label,
                                                 const QualityRule& rule) {
    // The rule is checked before the project is opened for writing, so a refused rule stores
    // nothing.
    TRY_VOID(validate_rule(rule));
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    // One index for the whole run: the level it was built at is the one the
    // manifest names, even if the setting changes meanwhile.
    const std::shared_ptr<const RankingIndex> index = ranking_index();
    // The papers are read and decided under the write lock, so the run decides
    // every paper the project holds, whatever another window does meanwhile.
    Transaction transaction =
        TRY(begin_project_write(database, "Vantrel could not begin saving the screening run safely."));

    ScreeningSummary summary;
    summary.rule_id = new_uuid_v4();
    summary.label = label;
    // Taken once, so the run and all its decisions carry the same time however long the run takes.
    summary.created_at = now_rfc3339();
    const std::string rule_text = stored_rule_text(rule);
    // Uses the level of the index held above, the same one that journal_verdict matches titles
    // with.
    const std::string manifest = data_manifest(index->level);
    {
        Statement insert_run = TRY(with_sentence(database.prepare(kInsertRun), "The screening rule could not be saved."));
        // The run's row goes in before the decisions, which carry its id.
        TRY_VOID(with_sentence(insert_run.execute(summary.rule_id, label, rule_text, manifest, summary.created_at),
                               "The screening rule could not be saved."));
    }
    const Tally tally = TRY(write_decisions(database, *index, rule, summary.rule_id, summary.created_at));
    kill_point("screening-before-totals");
    {
        Statement update = TRY(with_sentence(database.prepare(kUpdateCounts), "The screening totals could not be saved."));
        // The totals are the tally's own counts, taken as the rows were inserted, so they add up
        // to the number of papers decided.
        TRY_VOID(with_sentence(update.execute(tally.included, tally.excluded, summary.rule_id),
                               "The screening totals could not be saved."));
    }
    kill_point("screening-before-commit");
    // The run, its decisions and its totals take effect together here. A failure at an earlier
    // step returns without reaching the commit, so no run is left with only part of its decisions.
    TRY_VOID(with_sentence(transaction.commit(), "The screening run could not be saved safely."));

    // The counts are filled in only after the commit, so a summary that is returned describes a
    // stored run.
    summary.included = tally.included;
    summary.excluded = tally.excluded;
    summary.excluded_missing_journal = tally.excluded_missing_journal;
    summary.exclusion_reasons = by_frequency(tally.reasons);
    return summary;
}

Json to_json(const ScreeningSummary& summary) {
    Json reasons = Json::array();
    // Each group becomes a two-element array, such as ["Language not English", 12]. An array of
    // pairs keeps the largest-first order that by_frequency set.
    for (const auto& [reason, count] : summary.exclusion_reasons) reasons.push_back(Json::array({reason, count}));
    Json out = Json::object();
    out["ruleId"] = summary.rule_id;
    out["label"] = summary.label;
    out["included"] = summary.included;
    out["excluded"] = summary.excluded;
    out["excludedMissingJournal"] = summary.excluded_missing_journal;
    out["createdAt"] = summary.created_at;
    out["exclusionReasons"] = std::move(reasons);
    return out;
}
