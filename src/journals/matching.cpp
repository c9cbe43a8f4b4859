/*
 * Turns journal titles and ISSNs into lookup keys, indexes the rows of the reference lists under
 * them, and matches a journal against that index. The same key functions serve rows and queried
 * journals, so a change to one of them changes both sides and makes tables already written to a
 * block stale. An index is either built from the lists or read in place from a block, and one
 * shared table order keeps writing and reading in step. Matching makes the journal's keys at the
 * index's own level, tries the ISSN before the title where a list has both, and copies what it
 * finds into a preview.
 */
#include "journals/matching.h"

#include <algorithm>
#include <array>
#include <thread>

#include "core/issn.h"
#include "core/text.h"

Result<uint8_t> get_title_matching() { return title_matching_level(); }

Result<uint8_t> set_title_matching(uint8_t level) {
    if (level > 2) return fail("Unknown title matching level.");
    // Relaxed order is enough because the level is a single value and no other data is published
    // through it.
    TITLE_MATCHING.store(level, std::memory_order_relaxed);
    return level;
}

namespace {

bool is_ascii(std::string_view text) {
    // Read as unsigned char: where plain char is signed, bytes from 0x80 up would be negative and
    // pass the test below.
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Appends one word to a key under construction, a single space before it.
void start_word(std::string& key, bool& in_word) {
    // The space is added when the next word starts, not when a word ends, so a key has no leading,
    // trailing or double spaces: " A--B " gives "a b".
    if (!in_word && !key.empty()) key += ' ';
    in_word = true;
}

// Most titles are ASCII: one pass, no Unicode tables.
std::string ascii_title_words(std::string_view title, bool ampersand_is_and) {
    std::string key;
    // The extra 8 bytes leave room for a few "&" that grow into "and"; "R&D" goes from 3
    // characters to the 7 of "r and d". A longer key just makes the string grow.
    key.reserve(title.size() + 8);
    bool in_word = false;
    for (char c : title) {
        if (is_ascii_alphanumeric(c)) {
            start_word(key, in_word);
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        } else if (ampersand_is_and && (c == '&' || c == '+')) {
            // Cleared before and after, so that "and" stands as a word of its own even between
            // letters: "R&D" gives "r and d", not "randd".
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

// Must give the same key as the ASCII pass for the same words, since one accented letter elsewhere
// in a title is enough to send it here.
std::string unicode_title_words(std::string_view title, bool ampersand_is_and) {
    std::string text;
    if (ampersand_is_and) {
        text.reserve(title.size() + 16);
        // Going byte by byte is sound in UTF-8, where "&" and "+" never occur inside a longer
        // character. The spaces around "and" do the work of the word breaks in the ASCII pass.
        for (char c : title) {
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
        char32_t c = next_code_point(lower, pos);
        if (is_unicode_alphanumeric(c)) {
            start_word(key, in_word);
            // Copies the character's own bytes, from start to where next_code_point left pos, so
            // nothing is encoded again.
            key.append(lower, start, pos - start);
        } else {
            in_word = false;
        }
    }
    return key;
}

// Expects a finished key, lower-case with single spaces. The space in "the " keeps "theory" whole,
// and only one "the" goes: "the the x" becomes "the x".
void drop_leading_the(std::string& key) {
    if (key == "the") key.clear();
    else if (key.starts_with("the ")) key.erase(0, 4);
}

// ISSN keys and title keys are only indexed when not empty, so an empty ISSN
// or a title without letters or digits (for example "The" at level 1) finds
// nothing; where rows share a key, the first row keeps it.
void index_key(KeyTableBuilder& table, std::string_view key, uint32_t position) {
    if (!key.empty()) table.try_emplace(key, position);
}

// The ABDC tables while they are built: a row that finds its key owned by an
// earlier row is noted among that key's later rows (once, though its two
// ISSNs may be equal).
struct AbdcKeys {
    // Shared by the ISSN and the title tables, so group numbers are unique across both and one
    // flattened array serves them.
    std::vector<std::vector<uint32_t>>& groups;
    KeyTableBuilder owners;
    KeyTableBuilder later;

    void add(std::string_view key, uint32_t position) {
        if (key.empty()) return;
        // owner refers to the value stored in the table: this row's position if the key was new,
        // otherwise the position of the row that came first.
        auto [owner, inserted] = owners.try_emplace(key, position);
        if (inserted || owner == position) return;
        // The value offered is the number the next group will get. It is stored only if the key is
        // new, and the group is then appended at once, so number and place agree. With rows 3, 7
        // and 9 under one key, 3 is the owner, 7 opens the group and 9 joins it.
        auto [group, added] = later.try_emplace(key, static_cast<uint32_t>(groups.size()));
        if (added) groups.emplace_back();
        // Taken only after the append above, which may move the groups in memory.
        std::vector<uint32_t>& rows = groups[group];
        // Looking at the last row is enough to avoid duplicates, because rows are added in
        // ascending position.
        if (rows.empty() || rows.back() != position) rows.push_back(position);
    }
};

// Puts running totals first and the rows after them: groups {7, 9} and {4} become 0, 2, 3, 7, 9,
// 4, where the first three numbers are the starts. Without groups, the starts are a single 0 and
// the rows are empty.
LaterRows flatten(const std::vector<std::vector<uint32_t>>& groups) {
    auto owned = std::make_shared<std::vector<uint32_t>>();
    owned->push_back(0);
    for (const auto& rows : groups) owned->push_back(owned->back() + static_cast<uint32_t>(rows.size()));
    for (const auto& rows : groups) owned->insert(owned->end(), rows.begin(), rows.end());
    // The span is taken after the last insertion, since growing the vector would leave it
    // dangling. Moving the shared pointer below does not move the numbers.
    const std::span<const uint32_t> all = *owned;
    return {all.first(groups.size() + 1), all.subspan(groups.size() + 1), std::move(owned)};
}

// Sources sharing a title are told apart by nothing a paper carries, so
// neither of them is matched by title.
KeyTable index_scopus_sources(const ScopusSources& sources, uint8_t level) {
    KeyTableBuilder by_title;
    by_title.reserve(sources.size());
    for (uint32_t i = 0; i < sources.size(); ++i) {
        const ScopusSource source = sources[i];
        // Skipped sources still count in i, so the values stored remain positions in the full
        // list.
        if (source.ambiguous) continue;
        std::string_view title = trim(source.title).empty() ? source.normalized_title : source.title;
        index_key(by_title, normalize_title_at(title, level), i);
    }
    return std::move(by_title).build();
}

// The index's key tables in the order they are written for the build.
template <class Index>
auto key_tables_of(Index& index) {
    // A template, so that writing can pass a const index and reading a mutable one. Both follow
    // this order, which is therefore part of the block's layout: a block written in another order
    // would put tables under the wrong members.
    return std::array{&index.abdc_by_issn,        &index.abdc_by_title, &index.abdc_later_by_issn,
                      &index.abdc_later_by_title, &index.abs_by_issn,   &index.abs_by_title,
                      &index.ft50_titles,         &index.scopus_issn_by_title,
                      &index.scopus_by_title,     &index.scopus_by_issn};
}

}  // namespace

std::string normalize_title_at(std::string_view title, uint8_t level) {
    bool standard = level != 0;
    // Both paths only make words; the leading "the" is dropped afterwards for either. "The R&D
    // Journal" gives "r and d journal" at level 1 and "the r d journal" at level 0.
    std::string key = is_ascii(title) ? ascii_title_words(title, standard) : unicode_title_words(title, standard);
    if (standard) drop_leading_the(key);
    return key;
}

// The first variant is there even when its key is empty. At level 2 "Strategy: A Review" gives
// "strategy a review", then "strategy".
std::vector<std::string> title_variants_at(std::string_view title, uint8_t level) {
    std::vector<std::string> variants{normalize_title_at(title, level)};
    // Searched in the raw title, because the key no longer has the colon.
    size_t colon = title.find(':');
    if (level == 2 && colon != std::string_view::npos) {
        std::string prefix = normalize_title_at(title.substr(0, colon), level);
        // An empty prefix comes from a title such as ": Notes", an equal one from "Strategy:",
        // where nothing follows the colon.
        if (!prefix.empty() && prefix != variants.front()) variants.push_back(std::move(prefix));
    }
    return variants;
}

std::vector<std::string> title_variants(std::string_view title) {
    return title_variants_at(title, title_matching_level());
}

std::string normalize_issn(std::string_view issn) {
    // A field holding two ISSNs ("0001-6454; 1734-8471") or a label ("ISSN
    // 0001-4826") is keyed by its first ISSN.
    if (auto first = first_issn_shaped(issn)) return std::move(*first);
    // Without an ISSN-shaped part, whatever letters and digits there are form the key, so stray
    // text still gives one; only a field with neither gives an empty key.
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

// The key in the result is a view into `variants`, so the vector must outlive it. An empty variant
// finds nothing in the index's tables, which hold no empty keys.
std::optional<FoundKey> find_first_variant(const KeyTable& table, const std::vector<std::string>& variants) {
    for (const std::string& variant : variants) {
        if (auto value = table.find(variant)) return FoundKey{variant, *value};
    }
    return std::nullopt;
}

std::span<const uint32_t> RankingIndex::later_abdc(const KeyTable& later, std::string_view key) const {
    auto group = later.find(key);
    // A group needs its own start and the one after it: with starts 0, 2, 3 the last group is 1. A
    // key without later rows gives an empty span.
    if (!group || *group + 1 >= later_abdc_rows.starts.size()) return {};
    const uint32_t first = later_abdc_rows.starts[*group], end = later_abdc_rows.starts[*group + 1];
    return later_abdc_rows.rows.subspan(first, end - first);
}

RankingIndex build_ranking_index(const ReferenceLists& lists, uint8_t level) {
    RankingIndex index;
    index.level = level;
    index.lists = lists;
    // The Scopus sources are the largest list: their keys are made on a second
    // thread while this one indexes the other lists.
    std::thread sources([&] { index.scopus_by_title = index_scopus_sources(lists.scopus_sources, level); });

    std::vector<std::vector<uint32_t>> later_groups;
    AbdcKeys abdc_issn{later_groups, {}, {}}, abdc_title{later_groups, {}, {}};
    // Each row may bring two ISSN keys, hence twice the row count.
    abdc_issn.owners.reserve(lists.abdc.size() * 2);
    abdc_title.owners.reserve(lists.abdc.size());
    for (uint32_t i = 0; i < lists.abdc.size(); ++i) {
        const AbdcEntry& row = lists.abdc[i];
        abdc_issn.add(normalize_issn(row.issn), i);
        abdc_issn.add(normalize_issn(row.issn2), i);
        abdc_title.add(normalize_title_at(row.title, level), i);
    }
    index.abdc_by_issn = std::move(abdc_issn.owners).build();
    index.abdc_later_by_issn = std::move(abdc_issn.later).build();
    index.abdc_by_title = std::move(abdc_title.owners).build();
    index.abdc_later_by_title = std::move(abdc_title.later).build();
    // Flattened only now that both the ISSN and the title pass have added their groups; the
    // numbers stored in the two later tables index these starts.
    index.later_abdc_rows = flatten(later_groups);

    KeyTableBuilder abs_by_issn, abs_by_title;
    abs_by_issn.reserve(lists.abs.size() * 2);
    abs_by_title.reserve(lists.abs.size());
    for (uint32_t i = 0; i < lists.abs.size(); ++i) {
        const AbsEntry& row = lists.abs[i];
        index_key(abs_by_issn, normalize_issn(row.issn), i);
        index_key(abs_by_issn, normalize_issn(row.eissn), i);
        index_key(abs_by_title, normalize_title_at(row.title, level), i);
    }
    index.abs_by_issn = std::move(abs_by_issn).build();
    index.abs_by_title = std::move(abs_by_title).build();

    KeyTableBuilder ft50_titles;
    // Only membership is asked of this table, so every key carries 0.
    for (std::string_view title : lists.ft50_titles) index_key(ft50_titles, normalize_title_at(title, level), 0);
    index.ft50_titles = std::move(ft50_titles).build();

    // The members' title keys are kept for the ISSN table below, which needs the sources' titles indexed first.
    std::vector<std::string> member_keys(lists.scopus_issn.size());
    KeyTableBuilder scopus_issn_by_title;
    scopus_issn_by_title.reserve(lists.scopus_issn.size());
    for (uint32_t i = 0; i < lists.scopus_issn.size(); ++i) {
        member_keys[i] = normalize_title_at(lists.scopus_issn[i].title, level);
        // Writes through the returned reference, so a later member replaces an earlier one, unlike
        // in index_key, where the first row stays.
        if (!member_keys[i].empty()) scopus_issn_by_title.try_emplace(member_keys[i], i).first = i;
    }
    index.scopus_issn_by_title = std::move(scopus_issn_by_title).build();
    // The loop below looks up scopus_by_title, which is complete only after this.
    sources.join();

    KeyTableBuilder scopus_by_issn;
    scopus_by_issn.reserve(lists.scopus_issn.size());
    for (uint32_t i = 0; i < lists.scopus_issn.size(); ++i) {
        if (member_keys[i].empty()) continue;
        // Links ISSN to source through the shared title key; the value stored is a position in
        // scopus_sources, not in scopus_issn. A member whose title finds no source adds nothing,
        // so a source left out as ambiguous cannot be reached by ISSN either.
        if (auto source = index.scopus_by_title.find(member_keys[i])) {
            index_key(scopus_by_issn, normalize_issn(lists.scopus_issn[i].issn), *source);
        }
    }
    index.scopus_by_issn = std::move(scopus_by_issn).build();
    return index;
}

void write_ranking_tables(const RankingIndex& index, std::string& out) {
    for (const KeyTable* table : key_tables_of(index)) table->write_to(out);
    const LaterRows& later = index.later_abdc_rows;
    // The lengths go ahead of the two arrays, because the reader needs them to know how much to
    // take.
    const uint32_t counts[] = {static_cast<uint32_t>(later.starts.size()), static_cast<uint32_t>(later.rows.size())};
    append_u32s(out, counts);
    append_u32s(out, later.starts);
    append_u32s(out, later.rows);
}

std::optional<RankingIndex> read_ranking_tables(std::string_view& block, const ReferenceLists& lists, uint8_t level) {
    RankingIndex index;
    index.level = level;
    index.lists = lists;
    for (KeyTable* table : key_tables_of(index)) {
        auto read = KeyTable::read_from(block);
        if (!read) return std::nullopt;
        *table = std::move(*read);
    }
    auto counts = take_u32s(block, 2);
    // Even an index without later rows is written with one start, so a count of 0 cannot come from
    // write_ranking_tables; refusing it also keeps back() below off an empty span.
    if (!counts || (*counts)[0] == 0) return std::nullopt;
    const uint32_t start_count = (*counts)[0], row_count = (*counts)[1];
    auto starts = take_u32s(block, start_count);
    auto rows = take_u32s(block, row_count);
    // Sorted starts that end at the row count keep each group's range inside the rows: starts 0,
    // 2, 3 need exactly 3 rows.
    if (!starts || !rows || starts->back() != rows->size() || !std::ranges::is_sorted(*starts)) return std::nullopt;
    // No owner here: the spans point into the block, whose memory must outlive the index and its
    // copies.
    index.later_abdc_rows = {*starts, *rows, nullptr};
    return index;
}

namespace {

constexpr std::string_view kJournalIndexMagic = "VJI1";

}  // namespace

std::string journal_index_block(const ReferenceLists& lists, const std::vector<CompiledListDigest>& digests) {
    std::string block(kJournalIndexMagic);
    // The tables that follow need a 4-byte aligned length, so the digests together must add a
    // multiple of 4 bytes to the 4 of the magic.
    for (const CompiledListDigest& list : digests) block += list.digest;
    for (uint8_t form : {0, 1}) write_ranking_tables(build_ranking_index(lists, form), block);
    return block;
}

std::optional<RankingIndex> read_journal_index_block(std::string_view block, const ReferenceLists& lists,
                                                     const std::vector<CompiledListDigest>& digests, uint8_t level) {
    if (!block.starts_with(kJournalIndexMagic)) return std::nullopt;
    block.remove_prefix(kJournalIndexMagic.size());
    for (const CompiledListDigest& list : digests) {
        // Digests are compared in the order they were written, so the caller must pass them in the
        // same order as for journal_index_block.
        if (!block.starts_with(list.digest)) return std::nullopt;
        block.remove_prefix(list.digest.size());
    }
    // Form 0's tables come first; form 1's follow them.
    std::optional<RankingIndex> index;
    // The block stores no table lengths to skip by, so form 0 is read even when form 1 is wanted,
    // just to move the block past it. Levels 1 and 2 both take two rounds and keep the second
    // index.
    for (uint8_t form = 0; form <= title_key_form(level); ++form) {
        index = read_ranking_tables(block, lists, level);
        if (!index) return std::nullopt;
    }
    return index;
}

std::optional<ScopusFound> find_scopus_source(const RankingIndex& index, const std::string& issn_key,
                                              const std::vector<std::string>& variants) {
    if (auto position = index.scopus_by_issn.find(issn_key)) return ScopusFound{*position, true};
    if (auto found = find_first_variant(index.scopus_by_title, variants)) return ScopusFound{found->value, false};
    return std::nullopt;
}

JournalMatchPreview match_journal_in(const RankingIndex& index, std::string_view title, std::string_view issn,
                                     uint64_t papers) {
    std::string issn_key = normalize_issn(issn);
    // Uses the index's level, not the process-wide one, which may have changed since the index was
    // chosen; keys made at another level could miss.
    std::vector<std::string> variants = title_variants_at(title, index.level);
    const ReferenceLists& lists = index.lists;

    JournalMatchPreview preview;
    preview.journal = title;
    preview.issn = issn;
    preview.papers = papers;
    // Set by whichever lookups succeed and shared by all the lists; both can end up true.
    bool by_issn = false, by_title = false;

    // ABDC and ABS are looked up independently: each by ISSN first, then by title.
    auto find_row = [&](const KeyTable& by_issn_table, const KeyTable& by_title_table) -> std::optional<uint32_t> {
        if (auto found = by_issn_table.find(issn_key)) {
            by_issn = true;
            return found;
        }
        if (auto found = find_first_variant(by_title_table, variants)) {
            by_title = true;
            return found->value;
        }
        return std::nullopt;
    };
    if (auto row = find_row(index.abdc_by_issn, index.abdc_by_title)) {
        // The row counts as a match even without a 2025 rating, so matched_by may say "ISSN" while
        // abdc2025 stays empty.
        if (auto rating = abdc_rating(lists.abdc[*row], "2025")) preview.abdc2025 = std::string(*rating);
    }
    if (auto row = find_row(index.abs_by_issn, index.abs_by_title)) preview.abs = lists.abs[*row].grade;

    if (auto found = find_first_variant(index.scopus_issn_by_title, variants)) {
        preview.scopus_issn = lists.scopus_issn[found->value].issn;
        by_title = true;
    }
    if (auto found = find_scopus_source(index, issn_key, variants)) {
        const ScopusSource source = lists.scopus_sources[found->position];
        // Copies the text out of the list, so the preview owns its strings.
        auto text = [](std::optional<std::string_view> value) -> std::optional<std::string> {
            if (!value) return std::nullopt;
            return std::string(*value);
        };
        preview.cite_score = source.cite_score;
        preview.cite_score_quartile = text(source.quartile);
        preview.highest_percentile = text(source.highest_percentile);
        preview.snip = source.snip;
        preview.sjr = source.sjr;
        preview.publisher = text(source.publisher);
        if (found->by_issn) {
            // The table keeps an ISSN's check letter in lower case.
            std::string table_issn = issn_key;
            if (table_issn.ends_with('X')) table_issn.back() = 'x';
            // Replaces the ISSN found by title above: when the journal's own ISSN led to the
            // source, that one is reported.
            preview.scopus_issn = std::move(table_issn);
            by_issn = true;
        } else {
            by_title = true;
        }
    }
    for (const std::string& variant : variants) {
        if (index.ft50_titles.contains(variant)) preview.ft50 = true;
    }

    // FT50 membership alone does not count as a match.
    preview.matched_by = by_issn ? "ISSN" : by_title ? "Normalized title" : "Unmatched";
    return preview;
}

// Each key is written even when its value is absent, so readers get the same set of keys for every
// journal.
Json to_json(const JournalMatchPreview& preview) {
    Json out = Json::object();
    out["journal"] = preview.journal;
    out["issn"] = preview.issn;
    out["papers"] = preview.papers;
    out["abdc2025"] = optional_json(preview.abdc2025);
    out["abs"] = optional_json(preview.abs);
    out["ft50"] = preview.ft50;
    out["scopusIssn"] = optional_json(preview.scopus_issn);
    out["citeScore"] = optional_json(preview.cite_score);
    out["citeScoreQuartile"] = optional_json(preview.cite_score_quartile);
    out["highestPercentile"] = optional_json(preview.highest_percentile);
    out["snip"] = optional_json(preview.snip);
    out["sjr"] = optional_json(preview.sjr);
    out["publisher"] = optional_json(preview.publisher);
    out["matchedBy"] = preview.matched_by;
    return out;
}
