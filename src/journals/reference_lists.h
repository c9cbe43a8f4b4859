#pragma once
// The five journal reference lists bundled with the program: the ABDC Journal
// Quality List (editions 2010-2025), the Chartered ABS Academic Journal Guide
// 2024, the Scopus sources with their metrics, the Scopus title-to-ISSN table
// and the FT50 titles.
//
// The build embeds each list's JSON text byte for byte (reference_data.S).
// Each list is parsed on first use, once per process and thread-safely, and is
// then immutable: callers get a const reference and never copy it. A row's
// position in its sequence (from 0) is its identity for the journal indexes.
#include <cstdint>
#include <map>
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

struct AbdcEntry {
    std::string title;
    std::string issn;   // print ISSN with hyphen, or empty
    std::string issn2;  // second (usually online) ISSN, or empty
    // Edition ("2010" ... "2025") to grade, as published: mostly "A*", "A", "B"
    // or "C", but a few ratings are other texts (for example "c") and load as
    // they are.
    std::map<std::string, std::string, std::less<>> ratings;
};

struct AbsEntry {
    std::string title;
    std::string grade;  // "4*", "4", "3", "2" or "1"
    std::string issn;   // empty when the guide gives none
    std::string eissn;  // empty when the guide gives none
};

// Every metric is optional: an absent value is reported as absent, never as 0.
// The bundled data comes from the SCImago export: `sjr` is the SJR and
// `quartile` the SJR best quartile; CiteScore, SNIP and the highest percentile
// are absent in every bundled row.
struct ScopusSource {
    std::string title;
    std::string normalized_title;  // prepared with the data
    bool ambiguous = false;        // another source shares the normalised title
    std::optional<double> cite_score;
    std::optional<std::string> quartile;            // "Q1" ... "Q4"
    std::optional<std::string> highest_percentile;  // three lines
    std::optional<double> snip;
    std::optional<double> sjr;
    std::optional<std::string> publisher;
};

// One member of the Scopus title-to-ISSN table: a lower-case source title and
// its ISSN as eight characters without hyphen (the last possibly "x").
struct ScopusIssnMember {
    std::string title;
    std::string issn;
};
// Kept in file order, though the order of the table carries no meaning.
using ScopusIssnTable = std::vector<ScopusIssnMember>;

// The bundled lists, each parsed on its first access. A bundled text that does
// not parse is a defect of the build: the program stops with an internal error.
const std::vector<AbdcEntry>& ABDC();
const std::vector<AbsEntry>& ABS();
const std::vector<ScopusSource>& SCOPUS_SOURCES();
const ScopusIssnTable& SCOPUS_ISSN();
const std::vector<std::string>& FT50_TITLES();

// Read-only views of five lists, the input of a journal index. The lists
// viewed must outlive the views and everything built from them.
struct ReferenceLists {
    std::span<const AbdcEntry> abdc;
    std::span<const AbsEntry> abs;
    std::span<const ScopusSource> scopus_sources;
    std::span<const ScopusIssnMember> scopus_issn;
    std::span<const std::string> ft50_titles;
};

// Views of the bundled lists (loads all five on first use).
ReferenceLists bundled_reference_lists();

// The embedded bytes of one bundled list, under its file name.
struct EmbeddedList {
    std::string_view file_name;  // for example "abdc.json"
    std::string_view text;
};
std::span<const EmbeddedList> embedded_lists();

// The parsers behind the bundled lists, open to tests that write small lists
// of their own. Keys not listed above are skipped; a missing optional key
// reads as empty text or an absent value. The failure sentence says what is
// wrong with the text.
Result<std::vector<AbdcEntry>> parse_abdc_list(std::string_view json);
Result<std::vector<AbsEntry>> parse_abs_list(std::string_view json);
Result<std::vector<ScopusSource>> parse_scopus_sources(std::string_view json);
Result<ScopusIssnTable> parse_scopus_issn_table(std::string_view json);
Result<std::vector<std::string>> parse_ft50_titles(std::string_view json);
