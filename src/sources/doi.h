#pragma once
// DOIs as the sources write them: bare, as a resolver URL, or after "doi:".
#include <string>
#include <string_view>

// A DOI as written, or as a resolver URL or "doi:" reference; empty for anything else.
std::string_view doi_in(std::string_view text);

// Trimmed, ASCII lower-cased, with one resolver or "doi:" prefix removed.
std::string normalize_doi(std::string_view text);
