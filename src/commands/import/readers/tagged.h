#pragma once
// Tagged plain text: two-character field tags, records closed by "ER".
#include <filesystem>
#include <string_view>
#include <vector>

#include "commands/import/readers/source_table.h"
#include "core/result.h"

// True when the first 40 lines hold no TAB and at least three tag lines.
Result<bool> looks_tagged(const std::filesystem::path& path);

Result<std::vector<TaggedEntry>> parse_wos_tagged(const std::filesystem::path& path);

// The same over text already in memory (valid UTF-8); an empty list when no titled record was found.
std::vector<TaggedEntry> parse_tagged_text(std::string_view text);
