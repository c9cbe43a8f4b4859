#pragma once
// Author lists as exports write them: split into names (the summary's author
// counts and the citation exports) and keyed by their first author's surname
// (the possible-duplicates finder).
#include <string>
#include <string_view>
#include <vector>

/// The names of an authors text, as views into it: split at every ";", or,
/// when there is none, at the word "and" between names outside braces (how
/// BibTeX lists authors), or, for one name left that is a list of names each
/// ending in an initial ("Osei-Kyei R., Tam V.", as Scopus CSVs list them), at
/// its commas; each piece trimmed; empty pieces and
/// "[No author name available]" dropped. Case and characters are kept.
std::vector<std::string_view> split_authors(std::string_view authors);

// The surname of the first author of an author list in any usual style
// ("Last, F. and Last, F.", "Last F; Last F", "F. Last"), normalised.
std::string first_author_surname(std::string_view authors);

