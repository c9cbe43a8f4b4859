/*
 * Matches a journal, given by title and ISSN, against the ABDC, ABS, FT50 and Scopus lists. Titles
 * and ISSNs are reduced to plain keys; build_ranking_index files the lists under such keys, and
 * match_journal_in makes keys the same way to look them up. Both sides must use the same
 * title-matching level, so the index carries its own. ranking_index keeps finished indexes by
 * level behind a shared lock, and match_journal uses the one for the current level.
 */
#include "commands/import/matching.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "core/text.h"

Result<uint8_t> get_title_matching() { return title_matching_level(); }

Result<uint8_t> set_title_matching(uint8_t level) {
    if (level > 2) return fail("Unknown title matching level.");
    // Relaxed order is enough because the level publishes no other data; the index for it is
    // handed over under the lock in ranking_index.
    TITLE_MATCHING.store(level, std::memory_order_relaxed);
    return level;
}

namespace {

bool is_ascii(std::string_view text) {
    // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends one word to a key under construction, a single space before it.
void start_word(std::string& key, bool& in_word) {
    // The space is added only when a new word follows an earlier one, so keys never start or end
    // with a space or hold two in a row.
    if (!in_word && !key.empty()) key += ' ';
    in_word = true;
}

// Most titles are ASCII: one pass, no Unicode tables.
std::string ascii_title_words(std::string_view title, bool ampersand_is_and) {
    std::string key;
    key.reserve(title.size() + 8);
    bool in_word = false;
    for (char c : title) {
        if (is_ascii_alphanumeric(c)) {
            start_word(key, in_word);
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        } else if (ampersand_is_and && (c == '&' || c == '+')) {
            // Closing the word on both sides makes "and" stand alone: "R&D" becomes "r and d", or
            // "r d" when the sign is a mere separator.
            in_word = false;
            start_word(key, in_word);
            key += "and";
            in_word = false;
        } else {
            in_word = false;
        }
    }
    return key;
}

std::string unicode_title_words(std::string_view title, bool ampersand_is_and) {
    std::string text;
    if (ampersand_is_and) {
        text.reserve(title.size() + 16);
        for (char c : title) {
            // The added spaces keep "and" apart from its neighbours; surplus ones vanish when the
            // words are gathered below.
            if (c == '&' || c == '+') text += " and ";
            else text += c;
        }
    } else {
        text = title;
    }
    // Lower-casing comes first: full case mapping may change what a character is.
    std::string lower = unicode_lower(text);
    std::string key;
    key.reserve(lower.size());
    bool in_word = false;
    for (size_t pos = 0; pos < lower.size();) {
        size_t start = pos;
        // Moves pos past the character, so the bytes from start to pos are that character in UTF-8
        // and can be copied unchanged.
        char32_t c = next_code_point(lower, pos);
        if (is_unicode_alphanumeric(c)) {
            start_word(key, in_word);
            key.append(lower, start, pos - start);
        } else {
            in_word = false;
        }
    }
    return key;
}

// The trailing space in the test protects words such as "theory". A key that is only "the" becomes
// empty and is therefore never indexed.
void drop_leading_the(std::string& key) {
    if (key == "the") key.clear();
    else if (key.starts_with("the ")) key.erase(0, 4);
}

// Lookups by title try the variants in order and stop at the first found.
template <class Map>
auto find_first_variant(const Map& map, const std::vector<std::string>& variants) {
    for (const std::string& variant : variants) {
        auto found = map.find(variant);
        if (found != map.end()) return found;
    }
    return map.end();
}

// ISSN keys and title keys are only indexed when not empty, so an empty ISSN
// or a title without letters or digits (for example "The" at level 1) finds
// nothing; where rows share a key, the first row keeps it.
void index_key(RankingIndex::Positions& map, std::string key, uint32_t position) {
    if (!key.empty()) map.try_emplace(std::move(key), position);
}

// As index_key, and a row that finds its key owned by an earlier row is noted
// among that key's later rows (once, though its two ISSNs may be equal).
void index_abdc_key(RankingIndex::Positions& map, std::unordered_map<std::string, std::vector<uint32_t>>& later,
                    std::string key, uint32_t position) {
    if (key.empty()) return;
    // The key is copied here, not moved, because it is still needed for the list of later rows.
    auto [owner, inserted] = map.try_emplace(key, position);
    // The owner can be this same row when its two ISSNs are equal; that is not a clash.
    if (inserted || owner->second == position) return;
    std::vector<uint32_t>& rows = later[std::move(key)];
    // Looking at the last entry is enough, because rows are indexed in ascending order.
    if (rows.empty() || rows.back() != position) rows.push_back(position);
}

// Sources sharing a title are told apart by nothing a paper carries, so
// neither of them is matched by title.
void index_scopus_sources(RankingIndex::Positions& by_title, std::span<const ScopusSource> sources, uint8_t level) {
    by_title.reserve(sources.size());
    for (uint32_t i = 0; i < sources.size(); ++i) {
        const ScopusSource& source = sources[i];
        // This also keeps the source out of the ISSN lookup, which is built through the title map.
        if (source.ambiguous) continue;
        // Falls back to the list's own normalized title when the title is blank; either one still
        // goes through the level's rules.
        std::string_view title = trim(source.title).empty() ? source.normalized_title : source.title;
        index_key(by_title, normalize_title_at(title, level), i);
    }
}

// Readers share the lock, and a writer takes it alone to add an index. The indexes are const, so
// they can be used after the lock is released.
struct IndexCache {
    std::shared_mutex lock;
    std::map<uint8_t, std::shared_ptr<const RankingIndex>> by_level;
};

// One index per title-matching level, built on first use and never dropped
// (nor freed at exit, like the lists it points into).
IndexCache& INDEXES = *new IndexCache;

}  // namespace

// Level 0 only lowers case and drops punctuation; levels 1 and 2 also read "&" and "+" as "and"
// and drop a leading "the". "The R&D Review" gives "the r d review" at level 0 and "r and d
// review" above it.
std::string normalize_title_at(std::string_view title, uint8_t level) {
    bool standard = level != 0;
    std::string key = is_ascii(title) ? ascii_title_words(title, standard) : unicode_title_words(title, standard);
    if (standard) drop_leading_the(key);
    return key;
}

// The full title always comes first, so it wins over the shortened form. At level 2 "Strategy: A
// Review" gives "strategy a review", then "strategy". Only the title being looked up is shortened;
// the lists are indexed by their full titles.
std::vector<std::string> title_variants_at(std::string_view title, uint8_t level) {
    std::vector<std::string> variants{normalize_title_at(title, level)};
    size_t colon = title.find(':');
    if (level == 2 && colon != std::string_view::npos) {
        std::string prefix = normalize_title_at(title.substr(0, colon), level);
        // Leaves out a prefix that adds nothing: an empty one, as in ": Notes", or one equal to
        // the full key, as in "Strategy:".
        if (!prefix.empty() && prefix != variants.front()) variants.push_back(std::move(prefix));
    }
    return variants;
}

std::vector<std::string> title_variants(std::string_view title) {
    return title_variants_at(title, title_matching_level());
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Looks for four digits, an optional hyphen, three digits and a final digit or X, and returns the
// eight characters without the hyphen and with a capital X: "0001-482x" gives "0001482X". The
// check digit is not calculated.
std::optional<std::string> first_issn_shaped(std::string_view text) {
    for (size_t i = 0; i + 8 <= text.size(); ++i) {
        // Never starts inside a run of digits. Together with the test after the last character,
        // this keeps a longer number such as "123456789" from yielding an ISSN.
        if (i > 0 && is_digit(text[i - 1])) continue;
        size_t p = i;
        std::string key;
        for (int k = 0; k < 4 && p < text.size() && is_digit(text[p]); ++k) key += text[p++];
        if (key.size() != 4) continue;
        if (p < text.size() && text[p] == '-') ++p;
        for (int k = 0; k < 3 && p < text.size() && is_digit(text[p]); ++k) key += text[p++];
        if (key.size() != 7 || p >= text.size()) continue;
        const char check = text[p] == 'x' ? 'X' : text[p];
        if (!is_digit(check) && check != 'X') continue;
        key += check;
        ++p;
        if (p < text.size() && (is_digit(text[p]) || text[p] == 'X' || text[p] == 'x')) continue;
        return key;
    }
    return std::nullopt;
}

std::string normalize_issn(std::string_view issn) {
    // A field holding two ISSNs ("0001-6454; 1734-8471") or a label ("ISSN
    // 0001-4826") is keyed by its first ISSN.
    if (auto first = first_issn_shaped(issn)) return std::move(*first);
    // Without an ISSN shape, the letters and digits are kept in upper case: "12-ab" becomes
    // "12AB". Pure punctuation gives an empty key, which is never indexed.
    std::string key;
    key.reserve(issn.size());
    for (char c : issn) {
        if (c >= 'a' && c <= 'z') key += static_cast<char>(c - 32);
        else if (is_ascii_alphanumeric(c)) key += c;
    }
    return key;
}

std::string_view title_matching_label(uint8_t level) {
    switch (level) {
        case 0: return "exact";
        case 1: return "standard (& = and, leading 'The' ignored)";
        default: return "extended (colon subtitles ignored)";
    }
}

// The maps hold positions in the lists, not copies of rows, so a position is only meaningful
// together with index.lists.
RankingIndex build_ranking_index(const ReferenceLists& lists, uint8_t level) {
    RankingIndex index;
    index.level = level;
    index.lists = lists;
    // The Scopus sources are the largest list: their keys are made on a second
    // thread while this one indexes the other lists into other members.
    std::thread sources([&] { index_scopus_sources(index.scopus_by_title, lists.scopus_sources, level); });

    index.abdc_by_issn.reserve(lists.abdc.size() * 2);
    index.abdc_by_title.reserve(lists.abdc.size());
    for (uint32_t i = 0; i < lists.abdc.size(); ++i) {
        const AbdcEntry& row = lists.abdc[i];
        // A row can be found under either ISSN. index_abdc_key leaves the key with its first owner
        // and notes the other rows separately.
        index_abdc_key(index.abdc_by_issn, index.abdc_later_by_issn, normalize_issn(row.issn), i);
        index_abdc_key(index.abdc_by_issn, index.abdc_later_by_issn, normalize_issn(row.issn2), i);
        index_abdc_key(index.abdc_by_title, index.abdc_later_by_title, normalize_title_at(row.title, level), i);
    }

    index.abs_by_issn.reserve(lists.abs.size() * 2);
    index.abs_by_title.reserve(lists.abs.size());
    for (uint32_t i = 0; i < lists.abs.size(); ++i) {
        const AbsEntry& row = lists.abs[i];
        index_key(index.abs_by_issn, normalize_issn(row.issn), i);
        index_key(index.abs_by_issn, normalize_issn(row.eissn), i);
        index_key(index.abs_by_title, normalize_title_at(row.title, level), i);
    }

    for (const std::string& title : lists.ft50_titles) {
        std::string key = normalize_title_at(title, level);
        if (!key.empty()) index.ft50_titles.insert(std::move(key));
    }

    index.scopus_issn_by_title.reserve(lists.scopus_issn.size());
    for (const ScopusIssnMember& member : lists.scopus_issn) {
        std::string key = normalize_title_at(member.title, level);
        // Here the last row with a given title wins, unlike index_key, which keeps the first.
        if (!key.empty()) index.scopus_issn_by_title.insert_or_assign(std::move(key), member.issn);
    }
    // scopus_by_title belongs to the other thread until this point; the loop below reads it, so
    // the join cannot move down.
    sources.join();

    index.scopus_by_issn.reserve(lists.scopus_issn.size());
    for (const ScopusIssnMember& member : lists.scopus_issn) {
        // A member gives an ISSN but no position, so its source is found through the title.
        // Members whose title leads to no source get no ISSN entry, which makes this map depend on
        // the level too.
        auto source = index.scopus_by_title.find(normalize_title_at(member.title, level));
        if (source != index.scopus_by_title.end()) index_key(index.scopus_by_issn, normalize_issn(member.issn), source->second);
    }
    return index;
}

std::optional<ScopusFound> find_scopus_source(const RankingIndex& index, const std::string& issn_key,
                                              const std::vector<std::string>& variants) {
    // An ISSN match is preferred, and the result records which way it was found. An empty ISSN key
    // finds nothing, since such keys are never stored.
    if (auto found = index.scopus_by_issn.find(issn_key); found != index.scopus_by_issn.end()) {
        return ScopusFound{found->second, true};
    }
    if (auto found = find_first_variant(index.scopus_by_title, variants); found != index.scopus_by_title.end()) {
        return ScopusFound{found->second, false};
    }
    return std::nullopt;
}

std::shared_ptr<const RankingIndex> ranking_index() {
    // Read once, so that the lookup, the build and the stored entry all use one level even if the
    // setting changes meanwhile.
    uint8_t level = title_matching_level();
    {
        std::shared_lock reading(INDEXES.lock);
        auto found = INDEXES.by_level.find(level);
        if (found != INDEXES.by_level.end()) return found->second;
    }
    // Built outside the lock: two first calls at one level may both build, and
    // both get a complete, equal index.
    auto built = std::make_shared<const RankingIndex>(build_ranking_index(bundled_reference_lists(), level));
    std::unique_lock writing(INDEXES.lock);
    // May replace an equal index from a parallel call; callers holding the earlier one keep it
    // alive through their shared_ptr.
    INDEXES.by_level[level] = built;
    return built;
}

JournalMatchPreview match_journal_in(const RankingIndex& index, std::string_view title, std::string_view issn,
                                     uint64_t papers) {
    std::string issn_key = normalize_issn(issn);
    // Uses the index's own level, not the current setting, since its keys were made at that level.
    std::vector<std::string> variants = title_variants_at(title, index.level);
    const ReferenceLists& lists = index.lists;

    JournalMatchPreview preview;
    preview.journal = title;
    preview.issn = issn;
    preview.papers = papers;
    // Set by any of the lookups below. If one list matched by ISSN and another by title, the
    // result says "ISSN".
    bool by_issn = false, by_title = false;

    // ABDC and ABS are looked up independently: each by ISSN first, then by title.
    auto find_row = [&](const RankingIndex::Positions& by_issn_map,
                        const RankingIndex::Positions& by_title_map) -> std::optional<uint32_t> {
        // An ISSN hit settles this list, and the title is not tried, even if it would lead to
        // another row.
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
        // A row without a "2025" rating leaves the field empty, yet the journal still counts as
        // matched because find_row has already set its flag.
        if (auto rating = ratings.find("2025"); rating != ratings.end()) preview.abdc2025 = rating->second;
    }
    if (auto row = find_row(index.abs_by_issn, index.abs_by_title)) preview.abs = lists.abs[*row].grade;

    // A first value taken by title; an ISSN match on a Scopus source below replaces it with the
    // paper's own ISSN.
    if (auto found = find_first_variant(index.scopus_issn_by_title, variants);
        found != index.scopus_issn_by_title.end()) {
        preview.scopus_issn = found->second;
        by_title = true;
    }
    if (auto found = find_scopus_source(index, issn_key, variants)) {
        const ScopusSource& source = lists.scopus_sources[found->position];
        preview.cite_score = source.cite_score;
        preview.cite_score_quartile = source.quartile;
        preview.highest_percentile = source.highest_percentile;
        preview.snip = source.snip;
        preview.sjr = source.sjr;
        preview.publisher = source.publisher;
        if (found->by_issn) {
            // The table keeps an ISSN's check letter in lower case.
            std::string table_issn = issn_key;
            // Keys carry a capital X, so "0001482X" is turned back into "0001482x" for the
            // preview.
            if (table_issn.ends_with('X')) table_issn.back() = 'x';
            preview.scopus_issn = std::move(table_issn);
            by_issn = true;
        } else {
            by_title = true;
        }
    }
    // Checks every variant, so at level 2 the part before a colon can also find an FT50 title.
    for (const std::string& variant : variants) {
        if (index.ft50_titles.contains(variant)) preview.ft50 = true;
    }

    // FT50 membership alone does not count as a match.
    preview.matched_by = by_issn ? "ISSN" : by_title ? "Normalized title" : "Unmatched";
    return preview;
}

// The temporary shared_ptr lives until the call has returned, which keeps the index alive while it
// is being read.
JournalMatchPreview match_journal(std::string_view title, std::string_view issn, uint64_t papers) {
    return match_journal_in(*ranking_index(), title, issn, papers);
}

Json to_json(const JournalMatchPreview& preview) {
    // Tests whether a value is present, not whether it is zero: a missing metric becomes null,
    // while a metric of 0 is written as 0.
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
