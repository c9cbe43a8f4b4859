#pragma once
// The stored screening runs and their decisions, read back: the runs newest
// first, and one run's decisions a page at a time with a filter, a search and
// a choice of order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct SavedRule {
    std::string rule_id;
    std::string label;
    std::string rule_json;  // the stored rule text, returned as text
    std::string data_manifest;
    std::string created_at;
    int64_t included = 0;
    int64_t excluded = 0;
};
/// Keys ruleId, label, ruleJson, dataManifest, createdAt, included, excluded.
Json to_json(const SavedRule& rule);

struct DecisionRow {
    std::string title;
    std::string authors;
    std::optional<int64_t> year;
    std::string journal;
    std::string issn;
    std::string doi;
    std::optional<int64_t> citations;
    std::string decision;
    std::string reason;
    std::optional<std::string> qualifying_list;
    std::optional<std::string> qualifying_grade;
    std::string match_method;
};
/// Keys title, authors, year, journal, issn, doi, citations, decision, reason,
/// qualifyingList, qualifyingGrade, matchMethod.
Json to_json(const DecisionRow& row);

struct DecisionPage {
    uint64_t total = 0;  // decisions matching the filter and search, before paging
    std::vector<DecisionRow> rows;
};
Json to_json(const DecisionPage& page);

/// The most rows one page returns, whatever the caller asks for.
inline constexpr uint32_t kMaxDecisionPageRows = 1000;

/// The decisions of one run joined with their papers, ?1 the run id, ?2 the
/// decision filter, ?3 the search text (empty: no search).
inline constexpr std::string_view kDecisionClause = R"sql(FROM paper_screening ps JOIN papers p ON p.id = ps.paper_id
     WHERE ps.rule_id = ?1
       AND (?2 = 'all' OR ps.decision = ?2)
       AND (?3 = ''
            OR p.title LIKE '%' || ?3 || '%'
            OR p.source_title LIKE '%' || ?3 || '%'
            OR p.authors_raw LIKE '%' || ?3 || '%'))sql";

/// Accepts "all", "included" or "excluded", exactly.
Status check_decision_filter(std::string_view decision);

/// Every run of the project, newest first.
Result<std::vector<SavedRule>> list_screening_rules(const std::string& project_path);

/// One page of a run's decisions. `sort` is "title", "year", "journal" or
/// "citations"; anything else keeps the paper order. Rows that tie on the
/// chosen order keep the paper order, so pages never repeat or skip a row.
/// An unknown run gives an empty page.
Result<DecisionPage> list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                              const std::string& decision, std::string_view query,
                                              const std::optional<std::string>& sort, uint32_t limit, uint32_t offset);
