#pragma once
// The terms of one paper that maps count: its keywords, its authors, its
// countries and its cited references, each with the key it is compared by.
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_papers.h"

enum class KeywordFields { author, index, both };

struct Term {
    std::string key;    // what terms are compared by
    std::string label;  // how the term is shown
};

/// The paper's keywords, as written: author keywords from Scopus "Author
/// Keywords", Web of Science DE, RIS KW, MEDLINE OT, BibTeX author_keywords or
/// keywords; index keywords from Scopus "Index Keywords", Web of Science ID
/// (Keywords-Plus), MEDLINE MH (without subheadings and stars), or the
/// keywords of a BibTeX record that has author_keywords as well.
std::vector<std::string_view> paper_keywords(const MapPaper& paper, KeywordFields fields);

/// The paper's affiliations text: Scopus "Affiliations", Web of Science C1,
/// MEDLINE and RIS AD.
std::string_view paper_affiliations(const MapPaper& paper);

/// The paper's cited references, one text each: Scopus "References", Web of
/// Science CR.
std::vector<std::string_view> paper_references(const MapPaper& paper);

/// A cited reference keyed by its first author, year and source, each
/// normalised, so that the same work cited by different papers is one term:
/// "Aria M, 2017, J INFORMETR, V11, P959" (Web of Science) or "Aria, M.,
/// Cuccurullo, C., bibliometrix: ... (2017) Journal of Informetrics, 11 (4), pp. 959-975" (Scopus).
Term cited_reference(std::string_view reference);
