/*
 * Recognises a DOI and brings it to one lower-case spelling; both functions strip at most one
 * prefix, taken from the same table.
 */
#include "sources/doi.h"

#include <array>

#include "core/text.h"

namespace {

// The resolver and "doi:" prefixes a DOI may be written with, in any case.
constexpr std::array<std::string_view, 6> kDoiPrefixes = {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/",
                                                          "http://dx.doi.org/", "doi.org/", "doi:"};

}  // namespace

std::string_view doi_in(std::string_view text) {
    text = trim(text);
    for (std::string_view prefix : kDoiPrefixes) {
        // A bare prefix with nothing behind it is not stripped, so "doi:" alone fails the "10."
        // test below and gives an empty view.
        if (text.size() > prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix)) {
            text = trim(text.substr(prefix.size()));
            break;
        }
    }
    // The result points into the caller's text and must not outlive it.
    return text.starts_with("10.") && text.find('/') != std::string_view::npos ? text : std::string_view();
}

std::string normalize_doi(std::string_view text) {
    std::string doi = ascii_lower(trim(text));
    for (std::string_view prefix : kDoiPrefixes) {
        if (doi.starts_with(prefix)) return std::string(trim(std::string_view(doi).substr(prefix.size())));
    }
    return doi;
}
