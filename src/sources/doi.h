#pragma once
// DOIs as exports write them: bare ("10.1000/xyz"), as a resolver URL, or as a
// "doi:" reference. One rule removes the prefix everywhere.
#include <string>
#include <string_view>

// Trimmed, ASCII lower-cased, with one resolver or "doi:" prefix removed.
std::string normalize_doi(std::string_view text);

// The DOI a field holds, as written but without its prefix; empty when the
// rest does not begin "10." and hold a "/".
std::string_view doi_in(std::string_view text);
