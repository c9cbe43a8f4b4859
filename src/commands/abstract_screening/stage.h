#pragma once
// The title and abstract screening stage of a project: the reviewer reads
// each paper of the stage's scope and includes, excludes or leaves it as
// Maybe. Every change of a decision is kept with its time in
// abstract_decision_events, each in its own committed transaction, and
// abstract_decisions holds the paper's current decision.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct ReasonCount {
    std::string reason;  // empty for exclusions given no reason
    uint64_t count = 0;
};

struct ScreeningProgress {
    uint64_t total = 0;     // papers in the scope
    uint64_t screened = 0;  // papers with a decision, Maybe included
    uint64_t included = 0;
    uint64_t excluded = 0;
    uint64_t maybe = 0;
    uint64_t recent = 0;           // of the last (at most 100) screened
    uint64_t recent_included = 0;  // includes among them
    uint64_t unread_includes_bound = 0;
    bool likely_done = false;
    bool can_rank = false;  // an include and an exclude teach the model
    std::optional<std::string> scope_rule_id;  // nothing: every paper of the dataset
    std::string scope_label;
    std::vector<ReasonCount> exclusion_reasons;  // most frequent first
    uint64_t undo_steps = 0;                     // decisions that undo can take back
};
Json to_json(const ScreeningProgress& progress);

struct JournalRating {
    std::string list;  // "ABDC", "ABS/AJG", "FT50", "CiteScore", "SJR"
    std::string value;
};

struct ScreeningPaper {
    std::string paper_id;
    std::string title;
    std::string authors;
    std::optional<int64_t> year;
    std::string journal;
    std::string issn;
    std::string abstract;
    std::string keywords;
    std::string source_file;
    std::vector<JournalRating> journal_ratings;  // the journal's grades on the bundled lists, when matched
    std::optional<double> relevance;  // 0..1, when the model can rank
    std::string order;                // the order that proposed it: "relevance", "import" or "random"
    std::optional<std::string> decision;
    std::optional<std::string> reason;
    std::optional<std::string> note;
};
Json to_json(const ScreeningPaper& paper);
// null when no paper is left.
Json to_json(const std::optional<ScreeningPaper>& paper);

/// The next undecided paper of the scope in `order` ("relevance", "import" or
/// "random"), or nothing when every paper has a decision. Relevance order
/// falls back to import order until an include and an exclude exist.
Result<std::optional<ScreeningPaper>> next_paper_to_screen(const std::string& project_path, const std::string& order);

/// One paper of the scope as the screening card shows it, with its decision.
Result<ScreeningPaper> show_paper_to_screen(const std::string& project_path, const std::string& paper_id);

/// Stores the decision ("include", "exclude" or "maybe"); `reason` names an
/// exclusion reason of the project's list and goes only with "exclude".
Result<ScreeningProgress> decide_paper(const std::string& project_path, const std::string& paper_id,
                                       const std::string& decision, const std::optional<std::string>& reason,
                                       const std::optional<std::string>& note);

/// Takes back the latest decision change not yet taken back: the paper gets
/// its decision from before it again (or none).
Result<ScreeningProgress> undo_paper_decision(const std::string& project_path);

Result<ScreeningProgress> screening_progress(const std::string& project_path);

struct PaperDecisionRow {
    std::string paper_id;
    std::string title;
    std::string authors;
    std::optional<int64_t> year;
    std::string journal;
    std::string decision;
    std::string reason;
    std::string note;
    std::string decided_at;
};
Json to_json(const PaperDecisionRow& row);

struct PaperDecisionPage {
    uint64_t total = 0;
    std::vector<PaperDecisionRow> rows;  // latest decision first
};
Json to_json(const PaperDecisionPage& page);

/// `decision` is "all", "include", "exclude" or "maybe"; `query` matches
/// title, authors, journal or note.
Result<PaperDecisionPage> list_paper_decisions(const std::string& project_path, const std::string& decision,
                                               std::string_view query, uint32_t limit, uint32_t offset);

struct DecisionChange {
    std::string decision;  // "include", "exclude", "maybe", or "" when an undo left no decision
    std::string reason;
    std::string note;
    std::string decided_at;
    bool undo = false;  // the change was an undo
};
Json to_json(const DecisionChange& change);

/// Every change of one paper's decision, oldest first.
Result<std::vector<DecisionChange>> paper_decision_history(const std::string& project_path, const std::string& paper_id);

/// The scope: every paper of the dataset (no run), or the papers that one
/// journal-quality run included. Decisions already made are kept.
Result<ScreeningProgress> set_screening_scope(const std::string& project_path, const std::optional<std::string>& rule_id);

struct HighlightTerms {
    std::vector<std::string> include_terms;  // marked in green
    std::vector<std::string> exclude_terms;  // marked in red
};
Json to_json(const HighlightTerms& terms);

Result<HighlightTerms> get_highlight_terms(const std::string& project_path);
/// Replaces both lists; blank terms are dropped.
Result<HighlightTerms> set_highlight_terms(const std::string& project_path, const std::vector<std::string>& include_terms,
                                           const std::vector<std::string>& exclude_terms);
