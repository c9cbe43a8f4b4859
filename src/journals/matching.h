#pragma once
// Journal matching: which rows of the bundled reference lists a journal,
// named by a source title and an ISSN, corresponds to.
//
// Matching is exact on normalised keys (no fuzzy or partial matching). ABDC
// and ABS rows are found by ISSN first and by title otherwise; so are the Scopus
// sources, whose ISSN comes from the Scopus title-to-ISSN table; the Scopus ISSN
// by title alone and FT50 membership are found by title only. How titles are
// normalised depends on the process-wide title-matching level (below):
//   0 exact     case and punctuation ignored, nothing else;
//   1 standard  as 0, and "&" or "+" reads as "and", a leading "The" is ignored;
//   2 extended  as 1, and a title also matches by its part before the first colon.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "journals/key_table.h"
#include "journals/reference_lists.h"

// The process-wide title-matching level: 0 exact, 1 standard, 2 extended.
// It starts at 1 and is never saved; the host sets it only through
// set_title_matching.
inline std::atomic<uint8_t> TITLE_MATCHING{1};

inline uint8_t title_matching_level() { return TITLE_MATCHING.load(std::memory_order_relaxed); }

Result<uint8_t> get_title_matching();
// Fails with "Unknown title matching level." above 2.
Result<uint8_t> set_title_matching(uint8_t level);

// The title key of `title` at `level`: lower-case words of Unicode letters and
// digits (accents kept) separated by single spaces. At levels 1 and 2 "&" and
// "+" read as "and" and a first word "the" is dropped. Pure; also builds the
// title part of the import's duplicate key.
std::string normalize_title_at(std::string_view title, uint8_t level);

// The title keys to try for `title`, best first: its key at `level`, and at
// level 2 also the key of its part before the first ":" when that is not empty
// and differs from the first.
std::vector<std::string> title_variants_at(std::string_view title, uint8_t level);

// title_variants_at the current title-matching level (read once per call).
std::vector<std::string> title_variants(std::string_view title);

// The ISSN key: the ASCII letters and digits of `issn`, letters upper-cased,
// everything else dropped ("1475-679x" gives "1475679X"). No length or check
// digit test. Pure.
std::string normalize_issn(std::string_view issn);

// The label of a level as written into a screening run's data manifest.
std::string_view title_matching_label(uint8_t level);

// The later ABDC rows of each group of rows sharing a key, flattened: group
// g holds rows[starts[g]] up to rows[starts[g + 1]].
struct LaterRows {
    std::span<const uint32_t> starts;
    std::span<const uint32_t> rows;
    std::shared_ptr<const std::vector<uint32_t>> owned;  // starts then rows, when built in this process
};

// The lookup index over the five lists for one title-matching level. Title
// keys are at `level`; values are row positions in `lists`. Where rows share a
// key, the first row in list order owns it. Read-only once made.
struct RankingIndex {
    uint8_t level = 1;
    ReferenceLists lists;  // the rows the positions refer to

    KeyTable abdc_by_issn;  // ISSN key of an ABDC issn or issn2
    KeyTable abdc_by_title;
    // The later ABDC rows that share a key with the row owning it, in list
    // order (the value is a group of later_abdc_rows). A journal split over
    // two rows (renamed, or listed again) keeps the ratings of some editions in
    // a later row; screening looks there for the rule's edition. Matching
    // itself only ever reports the owning row.
    KeyTable abdc_later_by_issn;
    KeyTable abdc_later_by_title;
    LaterRows later_abdc_rows;
    KeyTable abs_by_issn;  // ISSN key of an ABS issn or eissn
    KeyTable abs_by_title;
    KeyTable ft50_titles;  // values carry nothing
    // Title key of a title of the Scopus title-to-ISSN table to the position
    // of its member; where titles share a key the last in the table wins.
    KeyTable scopus_issn_by_title;
    KeyTable scopus_by_title;  // sources with an ambiguous title are left out
    // ISSN key of a member of the title-to-ISSN table to the position of the
    // source whose title key the member's title has (found in scopus_by_title).
    KeyTable scopus_by_issn;

    // The later ABDC rows under `key` in one of the two tables above.
    std::span<const uint32_t> later_abdc(const KeyTable& later, std::string_view key) const;
};

// The first of `variants` (title keys, best first) that `table` holds, with
// its value.
struct FoundKey {
    std::string_view key;
    uint32_t value;
};
std::optional<FoundKey> find_first_variant(const KeyTable& table, const std::vector<std::string>& variants);

// A Scopus source found for a journal: its position, and whether the journal's
// ISSN found it (through the title-to-ISSN table) rather than its title.
struct ScopusFound {
    uint32_t position = 0;
    bool by_issn = false;
};

// The Scopus source of a journal: by its ISSN key first, then by its title
// variants in order.
std::optional<ScopusFound> find_scopus_source(const RankingIndex& index, const std::string& issn_key,
                                              const std::vector<std::string>& variants);

// Builds the index of `lists` at `level`; the lists must outlive it.
RankingIndex build_ranking_index(const ReferenceLists& lists, uint8_t level);

// Title keys are the same at levels 1 and 2 (level 2 only tries more variants
// of a journal's title), so an index's tables serve both; the build compiles
// the bundled lists' tables once for each of these two forms.
inline uint8_t title_key_form(uint8_t level) { return level == 0 ? 0 : 1; }

// The index's tables appended to `out` (which must be 4-byte aligned in
// length), and read back in place from the front of `block`, moving it past
// them; nothing when they do not read.
void write_ranking_tables(const RankingIndex& index, std::string& out);
std::optional<RankingIndex> read_ranking_tables(std::string_view& block, const ReferenceLists& lists, uint8_t level);

// The index block the build compiles for the bundled lists: "VJI1", the
// digests of the lists it was compiled from (as `digests` gives them), then
// the tables of title key forms 0 and 1. Reading gives the index at `level`,
// nothing when the block was compiled from other lists or does not read.
std::string journal_index_block(const ReferenceLists& lists, const std::vector<CompiledListDigest>& digests);
std::optional<RankingIndex> read_journal_index_block(std::string_view block, const ReferenceLists& lists,
                                                     const std::vector<CompiledListDigest>& digests, uint8_t level);

// The index of the bundled lists at the current title-matching level: its
// tables were compiled with the program and are read in place on the first
// call at a level, then kept for the life of the process.
std::shared_ptr<const RankingIndex> ranking_index();

// What the lists say about one journal.
struct JournalMatchPreview {
    std::string journal;  // the source title as given
    std::string issn;     // the ISSN text as given
    uint64_t papers = 0;
    std::optional<std::string> abdc2025;  // the ABDC row's 2025 grade
    std::optional<std::string> abs;       // the ABS row's grade
    bool ft50 = false;
    std::optional<std::string> scopus_issn;  // from the Scopus title-to-ISSN table
    std::optional<double> cite_score;        // this and the rest: from the Scopus source
    // The SJR best quartile (the bundled list carries no CiteScore quartile;
    // the name is kept because saved journal data uses it).
    std::optional<std::string> cite_score_quartile;
    std::optional<std::string> highest_percentile;
    std::optional<double> snip;
    std::optional<double> sjr;
    std::optional<std::string> publisher;
    // "ISSN" when the ABDC or ABS row or the Scopus source was found by ISSN; otherwise "Normalized
    // title" when any list but FT50 matched; otherwise "Unmatched".
    std::string matched_by;
};

// Keys journal, issn, papers, abdc2025, abs, ft50, scopusIssn, citeScore,
// citeScoreQuartile, highestPercentile, snip, sjr, publisher, matchedBy;
// absent values are null.
Json to_json(const JournalMatchPreview& preview);

// Matches one journal against `index` (title variants at the index's level).
JournalMatchPreview match_journal_in(const RankingIndex& index, std::string_view title, std::string_view issn,
                                     uint64_t papers);

// Matches one journal against the bundled lists at the current level. Never
// fails: an empty title or ISSN simply finds nothing on that side.
JournalMatchPreview match_journal(std::string_view title, std::string_view issn, uint64_t papers);
