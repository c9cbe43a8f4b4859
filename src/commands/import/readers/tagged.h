#pragma once
// Tagged plain text: two-character field tags, records closed by "ER".
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "commands/import/readers/source_table.h"
#include "core/result.h"

// True when the first 40 lines hold no TAB and at least three tag lines.
Result<bool> looks_tagged(const std::filesystem::path& path);

Result<std::vector<TaggedEntry>> parse_wos_tagged(const std::filesystem::path& path);

// Hands each titled record of text in memory (valid UTF-8) to `on_entry`, in
// file order, until it answers false.
void for_each_tagged_entry(std::string_view text, const std::function<bool(TaggedEntry&&)>& on_entry);

// The same over a file read in chunks; fails only when the file cannot be read.
// `bytes_read`, when given, counts the bytes of the lines read so far.
Status for_each_tagged_entry_in_file(const std::filesystem::path& path, const std::function<bool(TaggedEntry&&)>& on_entry,
                                     uint64_t* bytes_read = nullptr);

// The failure of a tagged file without a titled record.
Failure no_tagged_records(const std::filesystem::path& path);

// All of them; an empty list when no titled record was found.
std::vector<TaggedEntry> parse_tagged_text(std::string_view text);
