#pragma once
// A screening run: one rule applied to every paper of a project, recorded as
// one run row and one decision per paper, all in one transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/screening/rule.h"
#include "core/json.h"
#include "core/result.h"
#include "journals/matching.h"

/// The verdict for one journal, the same for every eligible paper of it.
struct JournalDecision {
    std::string match_method;  // "ISSN", "Title" or "None"
    std::string reason;
    std::optional<std::string> qualifying_list;  // "ABDC", "ABS", "Scopus" or "FT50"
    std::optional<std::string> qualifying_grade;
    bool included = false;
};

/// Judges the journal named by `title` and `issn` against the rule's lists in
/// the fixed order ABDC, ABS, Scopus, FT50; the first list that qualifies it
/// decides. An excluded verdict always has method "None".
JournalDecision journal_verdict(const RankingIndex& index, const QualityRule& rule, std::string_view title,
                                std::string_view issn);

struct ScreeningSummary {
    std::string rule_id;
    std::string label;
    uint64_t included = 0;
    uint64_t excluded = 0;
    uint64_t excluded_missing_journal = 0;  // excluded papers with a blank source title, whatever the reason
    std::string created_at;
    // One per part of the rule that excluded (QualityRule::reason_group), most
    // frequent first; equal counts in byte order of the reason.
    std::vector<std::pair<std::string, uint64_t>> exclusion_reasons;
};
/// Keys ruleId, label, included, excluded, excludedMissingJournal, createdAt,
/// exclusionReasons (an array of [reason, count] pairs).
Json to_json(const ScreeningSummary& summary);

/// Validates the rule, judges each distinct journal of the project once at the
/// current title-matching level, then stores the run and one decision per
/// paper in one transaction. On failure nothing of the run is stored.
Result<ScreeningSummary> apply_quality_screening(const std::string& project_path, const std::string& label,
                                                 const QualityRule& rule);
