#pragma once
// Tagged plain text: two-character field tags, records closed by "ER".
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

// True when the first 40 lines hold no TAB and at least three tag lines.
Result<bool> looks_tagged(const std::filesystem::path& path);

// Hands each record of a file, read in chunks, to `on_entry` in file order
// until it answers false, untitled ones too, and one that never reached its
// "ER" (before "EF" or the end of the file) as cut off; fails only when the
// file cannot be read.
// `bytes_read`, when given, counts the bytes of the lines read so far.
Status for_each_tagged_entry_in_file(const std::filesystem::path& path, const std::function<bool(TaggedEntry&&)>& on_entry,
                                     uint64_t* bytes_read = nullptr);

// The failure of a tagged file without a titled record.
Failure no_tagged_records(const std::filesystem::path& path);
