#pragma once
// RIS: records from a "TY  - " line to an "ER  - " line, one field per tag line
// ("AU  - Smith, J"), tags of a capital letter and a capital letter or digit.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "sources/source_table.h"

struct TagLine {
    std::string_view tag;
    std::string_view value;  // trimmed
};

// The tag and value of an RIS tag line without trailing white space: the tag,
// one or two spaces, a dash, then nothing or a space and the value.
std::optional<TagLine> ris_tag_line(std::string_view line);

// Hands each record of a file, read in chunks, to `on_entry` in file order
// until it answers false; fails only when the file cannot be read. Lines end at
// CR, LF or CRLF; text outside records is skipped; an untagged line continues
// the tag before it; a repeated tag keeps its values in order, joined by "; ".
// A record still open when the next "TY" line or the end of the file comes is
// handed on marked as cut off. `bytes_read`, when given, counts the bytes of
// the lines read so far.
Status for_each_ris_entry_in_file(const std::filesystem::path& path, const std::function<bool(TaggedEntry&&)>& on_entry,
                                  uint64_t* bytes_read = nullptr);

// The failure of an RIS file without a complete record.
Failure no_ris_records(const std::filesystem::path& path);
