#include "sources/doi.h"

#include "core/text.h"

namespace {

// How exports write a DOI around its "10." beginning: as a resolver URL or a "doi:" reference.
constexpr std::string_view kDoiPrefixes[] = {"https://doi.org/",    "http://doi.org/", "https://dx.doi.org/",
                                             "http://dx.doi.org/", "doi.org/",        "doi:"};

// `text` trimmed, with one DOI prefix (in any case) removed.
std::string_view without_doi_prefix(std::string_view text) {
    text = trim(text);
    for (std::string_view prefix : kDoiPrefixes) {
        if (text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix)) {
            return trim(text.substr(prefix.size()));
        }
    }
    return text;
}

}  // namespace

std::string normalize_doi(std::string_view text) { return ascii_lower(without_doi_prefix(text)); }

std::string_view doi_in(std::string_view text) {
    text = without_doi_prefix(text);
    return text.starts_with("10.") && text.find('/') != std::string_view::npos ? text : std::string_view();
}
