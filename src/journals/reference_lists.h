#pragma once
// The five journal reference lists bundled with the program: the ABDC Journal
// Quality List (editions 2010-2025), the Chartered ABS Academic Journal Guide
// 2024, the Scopus sources with their metrics, the Scopus title-to-ISSN table
// and the FT50 titles.
//
// The build compiles the five JSON files into one compact block
// (cmake/compile_journal_lists.py) and embeds it (reference_data.S). The
// program reads that block in place: the rows below are views into it, built
// once per process and then immutable; callers get a const reference and never
// copy. A row's position in its sequence (from 0) is its identity for the
// journal indexes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

// The fixed text naming the bundled editions, stored with every screening run
// as the start of its data manifest.
inline constexpr std::string_view kManifestText =
    "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50 "
    "\u2014 hashes in app/data/MANIFEST.md";

// One edition's grade, as published: mostly "A*", "A", "B" or "C", but a few
// ratings are other texts (for example "c") and load as they are.
struct AbdcRating {
    std::string_view edition;  // "2010" ... "2025"
    std::string_view grade;
};

struct AbdcEntry {
    std::string_view title;
    std::string_view issn;   // print ISSN with hyphen, or empty
    std::string_view issn2;  // second (usually online) ISSN, or empty
    std::span<const AbdcRating> ratings;
};

// The grade `row` gives in `edition`, if it rates that edition.
std::optional<std::string_view> abdc_rating(const AbdcEntry& row, std::string_view edition);

struct AbsEntry {
    std::string_view title;
    std::string_view grade;  // "4*", "4", "3", "2" or "1"
    std::string_view issn;   // empty when the guide gives none
    std::string_view eissn;  // empty when the guide gives none
};

// Every metric is optional: an absent value is reported as absent, never as 0.
// The bundled data comes from the SCImago export: `sjr` is the SJR and
// `quartile` the SJR best quartile; CiteScore, SNIP and the highest percentile
// are absent in every bundled row.
struct ScopusSource {
    std::string_view title;
    std::string_view normalized_title;  // prepared with the data
    bool ambiguous = false;             // another source shares the normalised title
    std::optional<double> cite_score;
    std::optional<std::string_view> quartile;            // "Q1" ... "Q4"
    std::optional<std::string_view> highest_percentile;  // three lines
    std::optional<double> snip;
    std::optional<double> sjr;
    std::optional<std::string_view> publisher;
};

// The Scopus sources, the largest list: 31,000 rows of which a review reads
// the few its journals match. The bundled rows are read from the compiled
// block one at a time when asked for, so that loading the lists decodes none
// of them; rows made in code (as tests make them) are viewed as they are.
class ScopusSources {
public:
    ScopusSources() = default;
    ScopusSources(std::span<const ScopusSource> rows) : rows_(rows), size_(rows.size()) {}
    ScopusSources(const std::vector<ScopusSource>& rows) : ScopusSources(std::span<const ScopusSource>(rows)) {}
    // The compiled rows: `records` holds them at kRecordSize bytes each, their
    // texts are in `text`; both must outlive the view.
    static ScopusSources compiled(std::string_view records, std::string_view text);

    static constexpr size_t kRecordSize = 80;
    size_t size() const { return size_; }
    // A damaged compiled row (a text outside the text block) reads empty from that field on.
    ScopusSource operator[](size_t position) const;

private:
    std::span<const ScopusSource> rows_;
    std::string_view records_;
    std::string_view text_;
    size_t size_ = 0;
};

// One member of the Scopus title-to-ISSN table: a lower-case source title and
// its ISSN as eight characters without hyphen (the last possibly "x").
struct ScopusIssnMember {
    std::string_view title;
    std::string_view issn;
};
// Kept in file order, though the order of the table carries no meaning.
using ScopusIssnTable = std::vector<ScopusIssnMember>;

// The bundled lists, each read on its first access. A compiled block that does
// not read is a defect of the build: the program stops with an internal error.
const std::vector<AbdcEntry>& ABDC();
const std::vector<AbsEntry>& ABS();
const ScopusSources& SCOPUS_SOURCES();
const ScopusIssnTable& SCOPUS_ISSN();
const std::vector<std::string_view>& FT50_TITLES();

// Read-only views of five lists, the input of a journal index. The lists
// viewed must outlive the views and everything built from them.
struct ReferenceLists {
    std::span<const AbdcEntry> abdc;
    std::span<const AbsEntry> abs;
    ScopusSources scopus_sources;
    std::span<const ScopusIssnMember> scopus_issn;
    std::span<const std::string_view> ft50_titles;
};

// Views of the bundled lists.
ReferenceLists bundled_reference_lists();

// The SHA-256 (lower-case hex) of each list file the build compiled in, under
// its file name ("abdc.json", ...), in the order the build read them.
struct CompiledListDigest {
    std::string_view file_name;
    std::string digest;
};
std::vector<CompiledListDigest> compiled_list_digests();

// The lists of one compiled block (see cmake/compile_journal_lists.py). The
// rows view `block`, which must outlive them. Fails with one sentence when the
// block is not a complete compiled block.
struct CompiledLists {
    std::vector<AbdcEntry> abdc;
    std::vector<AbdcRating> abdc_ratings;  // what the ABDC rows' ratings view
    std::vector<AbsEntry> abs;
    ScopusSources scopus_sources;
    ScopusIssnTable scopus_issn;
    std::vector<std::string_view> ft50_titles;
    std::vector<CompiledListDigest> digests;
};
Result<CompiledLists> read_compiled_lists(std::string_view block);
