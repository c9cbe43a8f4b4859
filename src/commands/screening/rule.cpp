/*
 * Defines what a screening rule accepts and how it is worded. validate_rule checks a rule before a
 * run, eligibility_failure judges a paper's own fields, and the rank functions turn grades into
 * numbers that can be compared within one list. Exclusion reasons are built as sentences and later
 * read back by reason_group, so the wording in both places must change together. stored_rule_text
 * and data_manifest produce the texts kept with a run to record what it was decided on.
 */
#include "commands/screening/rule.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/json.h"
#include "core/text.h"
#include "journals/matching.h"
#include "journals/reference_lists.h"

namespace {

constexpr std::array<std::string_view, 6> kAbdcEditions = {"2010", "2013", "2016", "2019", "2022", "2025"};

// The comparison is exact, so "a*" or "A " has no rank. No rank is nullopt and not 0, so an
// unknown grade cannot pass for a low one.
template <size_t N>
std::optional<int> rank_in(const std::array<std::pair<std::string_view, int>, N>& table, std::string_view grade) {
    for (const auto& [text, rank] : table) {
        if (text == grade) return rank;
    }
    return std::nullopt;
}

// Why a paper's text field (document type or language) is not allowed, or
// nothing when one of the allowed texts is contained in it.
std::optional<std::string> text_failure(const std::vector<std::string>& allowed, std::string_view value,
                                        std::string_view missing_reason, std::string_view reason_prefix) {
    // An empty list means the rule does not test this field, so even a paper without a value
    // passes.
    if (allowed.empty()) return std::nullopt;
    const std::string_view trimmed = trim(value);
    const std::string lowered = unicode_lower(trimmed);
    // The value was trimmed first, so one made of spaces counts as missing.
    if (lowered.empty()) return std::string(missing_reason);
    for (const std::string& text : allowed) {
        // With "english" allowed, a stored "English; French" is lowered and contains it, so the
        // paper passes.
        if (lowered.find(unicode_lower(text)) != std::string::npos) return std::nullopt;
    }
    // The reason quotes the trimmed value in its stored case, not the lowered copy used for
    // matching.
    return std::string(reason_prefix) + std::string(trimmed);
}

}  // namespace

std::optional<int> abdc_grade_rank(std::string_view grade) {
    // Ranks order the grades of one list only: an A here is 3, and so is a 3 in the ABS table, but
    // the two are never compared.
    static constexpr std::array<std::pair<std::string_view, int>, 4> kRanks = {{{"A*", 4}, {"A", 3}, {"B", 2}, {"C", 1}}};
    return rank_in(kRanks, grade);
}

std::optional<int> abs_grade_rank(std::string_view grade) {
    static constexpr std::array<std::pair<std::string_view, int>, 5> kRanks = {
        {{"4*", 5}, {"4", 4}, {"3", 3}, {"2", 2}, {"1", 1}}};
    return rank_in(kRanks, grade);
}

std::optional<int> quartile_rank(std::string_view quartile) {
    // Ranks run against the quartile numbers so that higher is better here too: a minimum of Q2
    // (3) admits Q1 (4) and refuses Q3 (2).
    static constexpr std::array<std::pair<std::string_view, int>, 4> kRanks = {{{"Q1", 4}, {"Q2", 3}, {"Q3", 2}, {"Q4", 1}}};
    return rank_in(kRanks, quartile);
}

std::optional<std::string> QualityRule::eligibility_failure(std::optional<int32_t> year, std::string_view document_type,
                                                            std::string_view language) const {
    if (year_from) {
        if (!year) return "No publication year recorded";
        // The bound itself is allowed: with year_from 2015, a paper of 2015 passes and one of 2014
        // gives "Published 2014, before 2015".
        if (*year < *year_from) return "Published " + std::to_string(*year) + ", before " + std::to_string(*year_from);
    }
    if (year_to) {
        if (!year) return "No publication year recorded";
        if (*year > *year_to) return "Published " + std::to_string(*year) + ", after " + std::to_string(*year_to);
    }
    if (auto failure = text_failure(document_types, document_type, "No document type recorded", "Document type: ")) {
        return failure;
    }
    return text_failure(languages, language, "No language recorded", "Language: ");
}

// Drops the paper's own value from a reason, so that "Published 2002, before 2015" and "Published
// 2009, before 2015" are counted as one group. It recognizes reasons by the prefixes and the ",
// before " and ", after " that eligibility_failure writes.
std::string QualityRule::reason_group(std::string_view reason) const {
    auto either = [](const std::vector<std::string>& texts) {
        std::string joined;
        // The separator is added only once there is text before it: "Article" and "Review" become
        // "Article or Review".
        for (const std::string& text : texts) joined += (joined.empty() ? "" : " or ") + text;
        return joined;
    };
    if (reason.starts_with("Published ")) {
        // The year is dereferenced just below, so the bound must be set; a reason that fits
        // neither bound falls through and is returned whole.
        if (year_from && reason.find(", before ") != std::string_view::npos) {
            return "Published before " + std::to_string(*year_from);
        }
        if (year_to && reason.find(", after ") != std::string_view::npos) return "Published after " + std::to_string(*year_to);
    }
    if (reason.starts_with("Document type: ")) return "Document type not " + either(document_types);
    if (reason.starts_with("Language: ")) return "Language not " + either(languages);
    return std::string(reason);
}

Status validate_rule(const QualityRule& rule) {
    if (!rule.has_list_criterion() && !rule.year_from && !rule.year_to && rule.document_types.empty() &&
        rule.languages.empty()) {
        return fail("Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
    }
    if (rule.abdc) {
        if (std::ranges::find(kAbdcEditions, rule.abdc->edition) == kAbdcEditions.end()) {
            return fail("ABDC edition " + rule.abdc->edition + " is not available.");
        }
        // A minimum without a rank would fail every comparison in a run, and the list could then
        // qualify no journal.
        if (!abdc_grade_rank(rule.abdc->min_grade)) return fail("ABDC grade " + rule.abdc->min_grade + " is not recognized.");
    }
    if (rule.abs && !abs_grade_rank(rule.abs->min_grade)) {
        return fail("ABS grade " + rule.abs->min_grade + " is not recognized.");
    }
    if (rule.scopus && !quartile_rank(rule.scopus->min_quartile)) {
        return fail("SJR quartile " + rule.scopus->min_quartile + " is not recognized.");
    }
    return {};
}

// A rule with only a first year of 2015 is stored as
// {"abdc":null,"abs":null,"scopus":null,"ft50":false,"yearFrom":2015,"yearTo":null,"documentTypes":[],"languages":[]}.
std::string stored_rule_text(const QualityRule& rule) {
    Json out = Json::object();
    out["abdc"] = rule.abdc ? Json{{"edition", rule.abdc->edition}, {"minGrade", rule.abdc->min_grade}} : Json(nullptr);
    out["abs"] = rule.abs ? Json{{"minGrade", rule.abs->min_grade}} : Json(nullptr);
    out["scopus"] = rule.scopus ? Json{{"minQuartile", rule.scopus->min_quartile}} : Json(nullptr);
    out["ft50"] = rule.ft50;
    out["yearFrom"] = optional_json(rule.year_from);
    out["yearTo"] = optional_json(rule.year_to);
    out["documentTypes"] = rule.document_types;
    out["languages"] = rule.languages;
    return dump_json(out);
}

// The level has to be the one the run's index was built at, which is why it is passed in and not
// looked up here.
std::string data_manifest(uint8_t title_matching_level) {
    return std::string(kManifestText) + "; title matching: " + std::string(title_matching_label(title_matching_level));
}
