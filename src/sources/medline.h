#pragma once
// PubMed's MEDLINE text: records opened by a "PMID- " line, tags of two to four
// capital letters padded with spaces to four and followed by "- " ("AU  - ",
// "FAU - "), long values continued on lines indented with spaces.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "sources/ris.h"
#include "sources/source_table.h"

// The tag (without its padding) and value of a MEDLINE tag line.
std::optional<TagLine> medline_tag_line(std::string_view line);

// Hands each record of a file, read in chunks, to `on_entry` in file order
// until it answers false; fails only when the file cannot be read. Text before
// the first "PMID" line is skipped; a repeated tag keeps its values in order,
// joined by "; ". PubMed writes "SO" last in every record, so a last record
// without it, in a file whose earlier record had one (or that holds no other),
// is handed on marked as cut off. `bytes_read`, when given, counts the bytes
// of the lines read so far.
Status for_each_medline_entry_in_file(const std::filesystem::path& path,
                                      const std::function<bool(TaggedEntry&&)>& on_entry, uint64_t* bytes_read = nullptr);

// The failure of a MEDLINE file without a complete record.
Failure no_medline_records(const std::filesystem::path& path);
