/*
 * Gives each record one key and looks it up among the keys kept so far. Results depend on the
 * order of calls, since whichever record brings a key first is the one kept.
 */
#include "duplicates/dedup.h"

#include "journals/matching.h"
#include "sources/doi.h"

std::optional<DuplicateOf> Deduper::match(std::string_view title, std::string_view doi, std::optional<int32_t> year,
                                          std::string_view id) {
    std::string normalized = normalize_doi(doi);
    const bool by_doi = !normalized.empty();
    std::string key;
    // A record with a DOI is keyed by that alone, so it never matches a record without one, even
    // under the same title.
    if (by_doi) {
        key = "doi:" + normalized;
    } else {
        // A placeholder title says nothing about the paper, so it never makes a duplicate.
        std::string normalized_title = normalize_title_at(title, title_matching_level());
        if (normalized_title.empty() || title == kNoTitlePlaceholder) return std::nullopt;
        // A missing year is keyed as 0, so two undated records with one title match.
        key = "title:" + normalized_title + ":" + std::to_string(year.value_or(0));
    }
    auto [kept, added] = kept_ids_.try_emplace(std::move(key), id);
    if (added) return std::nullopt;
    return DuplicateOf{by_doi ? kSameDoi : kSameTitleAndYear, kept->second};
}

std::optional<std::string_view> Deduper::check(std::string_view title, std::string_view doi, std::optional<int32_t> year) {
    auto duplicate = match(title, doi, year, {});
    if (!duplicate) return std::nullopt;
    return duplicate->reason;
}
