#pragma once
// The three raw shapes a source file is read into, and how a reader is chosen.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

struct SourceRow {
    // Where the row starts: the line of a delimited file, the row of a sheet (both
    // counted from 1), so after blank lines or cells holding line breaks it is
    // still the number the user finds in the file.
    uint64_t number = 0;
    std::vector<std::string> cells;
};

struct SourceTable {
    std::vector<std::string> headers;
    std::vector<SourceRow> rows;
};

// A map ordered by byte-wise comparison of its keys, kept as a sorted vector.
using OrderedFields = std::vector<std::pair<std::string, std::string>>;

// The value under `key`, or nullptr.
const std::string* find_field(const OrderedFields& fields, std::string_view key);

struct TaggedEntry {
    uint64_t line = 0;  // the line of the file where the record starts (1 is the first)
    OrderedFields tags;
    // The file ends inside this record, or (RIS and MEDLINE) the next record
    // begins before this one ended; what was read of it is kept for review only.
    bool cut_off = false;
};

struct BibEntry {
    uint64_t line = 0;  // the line of the file where the entry's "@" stands (1 is the first)
    OrderedFields fields;
};

enum class SourceKind { comma_delimited, tab_or_tagged, workbook, bibtex, ris, medline };

SourceKind source_kind(const std::filesystem::path& path);

// The lower-cased extension of the file name ("" when there is none or it is not UTF-8).
std::string lowercase_extension(const std::filesystem::path& path);

// The last path component when it exists and is UTF-8, else "export".
std::string display_name(const std::filesystem::path& path);
