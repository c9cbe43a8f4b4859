#pragma once
// One row per journal title: a journal whose papers carry several ISSN
// spellings, or an ISSN on some papers only, is still one journal.
#include <cstdint>
#include <string>
#include <vector>

#include "journals/matching.h"

// The papers of one journal title that carry one ISSN text (empty for none).
struct JournalIssnCount {
    std::string title;
    std::string issn;
    uint64_t papers = 0;
};

// The ISSN a journal is known by: the non-empty text most of its papers carry,
// the first given on a tie; empty when none carries one.
std::string main_issn(const std::vector<JournalIssnCount>& counts);

// One preview per title, in the order titles are first given, with the papers
// of all its ISSN texts, matched by its main ISSN. Counts of one title may be
// given apart from each other.
std::vector<JournalMatchPreview> match_journal_titles(const std::vector<JournalIssnCount>& counts);
