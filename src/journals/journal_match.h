#pragma once
// Journal matching: which rows of the bundled reference lists a journal,
// named by a source title and an ISSN, corresponds to.
//
// Matching is exact on normalised keys (no fuzzy or partial matching). ABDC
// and ABS rows are found by ISSN first and by title otherwise; Scopus metrics,
// the Scopus ISSN and FT50 membership are found by title only. The keys are
// those of journals/title_keys.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "journals/ranking_index.h"

// What the lists say about one journal.
struct JournalMatchPreview {
    std::string journal;  // the source title as given
    std::string issn;     // the ISSN text as given
    uint64_t papers = 0;
    std::optional<std::string> abdc2025;  // the ABDC row's 2025 grade
    std::optional<std::string> abs;       // the ABS row's grade
    bool ft50 = false;
    std::optional<std::string> scopus_issn;  // from the Scopus title-to-ISSN table
    std::optional<double> cite_score;        // this and the rest: from the Scopus source
    std::optional<std::string> cite_score_quartile;
    std::optional<std::string> highest_percentile;
    std::optional<double> snip;
    std::optional<double> sjr;
    std::optional<std::string> publisher;
    // "ISSN" when the ABDC or ABS row was found by ISSN; otherwise "Normalized
    // title" when any list but FT50 matched; otherwise "Unmatched".
    std::string matched_by;
};

// Keys journal, issn, papers, abdc2025, abs, ft50, scopusIssn, citeScore,
// citeScoreQuartile, highestPercentile, snip, sjr, publisher, matchedBy;
// absent values are null.
Json to_json(const JournalMatchPreview& preview);

// Matches one journal against `index` (title variants at the index's level).
JournalMatchPreview match_journal_in(const RankingIndex& index, std::string_view title, std::string_view issn,
                                     uint64_t papers);

// Matches one journal against the bundled lists at the current level. Never
// fails: an empty title or ISSN simply finds nothing on that side.
JournalMatchPreview match_journal(std::string_view title, std::string_view issn, uint64_t papers);
