#pragma once
// The lookup index over the bundled lists for one title-matching level.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "journals/reference_lists.h"

// The lookup index over the five lists for one title-matching level. Title
// keys are at `level`; values are row positions in `lists`. Where rows share a
// key, the first row in list order owns it. Built once, then read-only.
struct RankingIndex {
    using Positions = std::unordered_map<std::string, uint32_t>;

    uint8_t level = 1;
    ReferenceLists lists;  // the rows the positions refer to

    Positions abdc_by_issn;    // ISSN key of an ABDC issn or issn2
    Positions abdc_by_title;
    // The later ABDC rows that share a key with the row owning it, in list
    // order. A journal split over two rows (renamed, or listed again) keeps
    // the ratings of some editions in a later row; screening looks there for
    // the rule's edition. Matching itself only ever reports the owning row.
    std::unordered_map<std::string, std::vector<uint32_t>> abdc_later_by_issn;
    std::unordered_map<std::string, std::vector<uint32_t>> abdc_later_by_title;
    Positions abs_by_issn;     // ISSN key of an ABS issn or eissn
    Positions abs_by_title;
    std::unordered_set<std::string> ft50_titles;
    // Title key of a title of the Scopus title-to-ISSN table to its ISSN as
    // stored; where titles share a key the last in the table wins.
    std::unordered_map<std::string, std::string> scopus_issn_by_title;
    Positions scopus_by_title;  // sources with an ambiguous title are left out
};

// Builds the index of `lists` at `level`; the lists must outlive it.
RankingIndex build_ranking_index(const ReferenceLists& lists, uint8_t level);

// The index of the bundled lists at the current title-matching level, built on
// the first call at that level (the first call of all also loads the lists)
// and kept for the life of the process; changing the level never drops one.
std::shared_ptr<const RankingIndex> ranking_index();
