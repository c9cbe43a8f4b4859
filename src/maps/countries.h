#pragma once
// Countries named in affiliation texts, from a table of country names and the
// other spellings databases print ("Peoples R China", "USA", "England").
#include <string_view>
#include <vector>

/// The country of one affiliation ("Dept X, Univ Y, Boston, MA 02115 USA."):
/// the country named at its end, as the table spells it, or empty when none is.
std::string_view affiliation_country(std::string_view affiliation);

/// The distinct countries of an affiliations text: Scopus's "a; b" and Web of
/// Science's "[Smith, J; Doe, K] a; [Lee, M] b" (the bracketed names are skipped).
std::vector<std::string_view> affiliation_countries(std::string_view affiliations);
