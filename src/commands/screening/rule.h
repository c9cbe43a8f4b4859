#pragma once
// The screening rule: thresholds on the journal lists (ABDC, ABS/AJG, Scopus
// quartile, FT50) and the eligibility criteria judged on a paper's own fields
// (publication window, document types, languages).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

struct AbdcCriterion {
    std::string edition;  // "2010", "2013", "2016", "2019", "2022" or "2025"
    std::string min_grade;
};

struct AbsCriterion {
    std::string min_grade;
};

struct ScopusCriterion {
    std::string min_quartile;
};

struct QualityRule {
    std::optional<AbdcCriterion> abdc;
    std::optional<AbsCriterion> abs;
    std::optional<ScopusCriterion> scopus;
    bool ft50 = false;
    std::optional<int32_t> year_from;  // inclusive
    std::optional<int32_t> year_to;    // inclusive
    std::vector<std::string> document_types;  // empty: any
    std::vector<std::string> languages;       // empty: any

    /// Why a paper is not eligible, or nothing when it is. The first failing
    /// check wins: the year window, then the document type, then the language.
    /// Types and languages match by containment, ignoring case: "Article"
    /// admits "Review Article" and "Article; Early Access".
    std::optional<std::string> eligibility_failure(std::optional<int32_t> year, std::string_view document_type,
                                                   std::string_view language) const;

    /// The part of the rule that an exclusion reason names, the outcome's
    /// heading for every paper it excluded: "Published 2002, before 2015" is
    /// "Published before 2015", "Document type: Letter" is "Document type not
    /// Article or Review"; other reasons are their own group.
    std::string reason_group(std::string_view reason) const;

    /// True when the rule names at least one list threshold (ABDC, ABS, Scopus or FT50).
    bool has_list_criterion() const { return abdc || abs || scopus || ft50; }
};

/// Checks the rule before a run: at least one criterion, a known ABDC edition
/// and grades each list knows. Fails with the first problem's sentence.
Status validate_rule(const QualityRule& rule);

/// The rule as stored with a run: compact JSON with all eight keys in order,
/// absent criteria and bounds as null, absent lists as empty arrays.
std::string stored_rule_text(const QualityRule& rule);

/// What a run's decisions rest on: the bundled lists and the title-matching
/// level in force.
std::string data_manifest(uint8_t title_matching_level);

/// Grade ranks, higher is better; a grade outside a list's table has none.
/// Grades are compared exactly (no case folding, no trimming).
std::optional<int> abdc_grade_rank(std::string_view grade);
std::optional<int> abs_grade_rank(std::string_view grade);
std::optional<int> quartile_rank(std::string_view quartile);
