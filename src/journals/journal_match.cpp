/*
 * Looks one journal up in the reference lists by keys made from its title and ISSN, and writes the
 * outcome as JSON. match_journal_in makes the keys once, then fills a preview list by list, while
 * two flags gather how the rows were found. The lists are looked up separately, so a preview may
 * be partly filled.
 */
#include "journals/journal_match.h"

#include "journals/title_keys.h"

namespace {

// Lookups by title try the variants in order and stop at the first found.
template <class Map>
auto find_first_variant(const Map& map, const std::vector<std::string>& variants) {
    for (const std::string& variant : variants) {
        auto found = map.find(variant);
        if (found != map.end()) return found;
    }
    return map.end();
}

}  // namespace

JournalMatchPreview match_journal_in(const RankingIndex& index, std::string_view title, std::string_view issn,
                                     uint64_t papers) {
    std::string issn_key = normalize_issn(issn);
    // Uses the index's own level, not the current global one, so that the variants fit the keys in
    // its tables.
    std::vector<std::string> variants = title_variants_at(title, index.level);
    const ReferenceLists& lists = index.lists;

    JournalMatchPreview preview;
    preview.journal = title;
    preview.issn = issn;
    preview.papers = papers;
    bool by_issn = false, by_title = false;

    // ABDC and ABS are looked up independently: each by ISSN first, then by title.
    auto find_row = [&](const RankingIndex::Positions& by_issn_map,
                        const RankingIndex::Positions& by_title_map) -> std::optional<uint32_t> {
        // An ISSN hit ends the search, so a title pointing at another row is not consulted.
        if (auto found = by_issn_map.find(issn_key); found != by_issn_map.end()) {
            by_issn = true;
            return found->second;
        }
        if (auto found = find_first_variant(by_title_map, variants); found != by_title_map.end()) {
            by_title = true;
            return found->second;
        }
        return std::nullopt;
    };
    if (auto row = find_row(index.abdc_by_issn, index.abdc_by_title)) {
        const auto& ratings = lists.abdc[*row].ratings;
        // A row without a 2025 rating leaves the grade empty but still counts as a match, as
        // find_row has set its flag.
        if (auto rating = ratings.find("2025"); rating != ratings.end()) preview.abdc2025 = rating->second;
    }
    if (auto row = find_row(index.abs_by_issn, index.abs_by_title)) preview.abs = lists.abs[*row].grade;

    // The ISSN table and the metrics table are separate, so one may know the title when the other
    // does not.
    if (auto found = find_first_variant(index.scopus_issn_by_title, variants);
        found != index.scopus_issn_by_title.end()) {
        preview.scopus_issn = found->second;
        by_title = true;
    }
    if (auto found = find_first_variant(index.scopus_by_title, variants); found != index.scopus_by_title.end()) {
        const ScopusSource& source = lists.scopus_sources[found->second];
        preview.cite_score = source.cite_score;
        preview.cite_score_quartile = source.quartile;
        preview.highest_percentile = source.highest_percentile;
        preview.snip = source.snip;
        preview.sjr = source.sjr;
        preview.publisher = source.publisher;
        by_title = true;
    }
    // Any variant will do, so their order plays no part here.
    for (const std::string& variant : variants) {
        if (index.ft50_titles.contains(variant)) preview.ft50 = true;
    }

    // FT50 membership alone does not count as a match.
    preview.matched_by = by_issn ? "ISSN" : by_title ? "Normalized title" : "Unmatched";
    return preview;
}

JournalMatchPreview match_journal(std::string_view title, std::string_view issn, uint64_t papers) {
    return match_journal_in(*ranking_index(), title, issn, papers);
}

Json to_json(const JournalMatchPreview& preview) {
    // Tests presence, not the value: a cite score of 0 is written as 0, an absent one as null.
    auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    Json out = Json::object();
    out["journal"] = preview.journal;
    out["issn"] = preview.issn;
    out["papers"] = preview.papers;
    out["abdc2025"] = optional(preview.abdc2025);
    out["abs"] = optional(preview.abs);
    out["ft50"] = preview.ft50;
    out["scopusIssn"] = optional(preview.scopus_issn);
    out["citeScore"] = optional(preview.cite_score);
    out["citeScoreQuartile"] = optional(preview.cite_score_quartile);
    out["highestPercentile"] = optional(preview.highest_percentile);
    out["snip"] = optional(preview.snip);
    out["sjr"] = optional(preview.sjr);
    out["publisher"] = optional(preview.publisher);
    out["matchedBy"] = preview.matched_by;
    return out;
}
