/*
 * Reduces a record to one key, its DOI or else its title and year, and reports a duplicate when
 * keys_ already holds it.
 */
#include "commands/import/dedup.h"

#include "commands/import/matching.h"
#include "commands/import/records.h"

std::optional<std::string_view> Deduper::check(std::string_view title, std::string_view doi, std::optional<int32_t> year) {
    std::string normalized = normalize_doi(doi);
    if (!normalized.empty()) {
        if (keys_.insert("doi:" + normalized).second) return std::nullopt;
        return kSameDoi;
    }
    // A missing year counts as 0, so two undated records with equal titles match.
    std::string key = "title:" + normalize_title_at(title, title_matching_level()) + ":" + std::to_string(year.value_or(0));
    if (keys_.insert(std::move(key)).second) return std::nullopt;
    return kSameTitleAndYear;
}
