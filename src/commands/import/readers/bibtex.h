#pragma once
// BibTeX: "@type{key, name = value, ...}" entries; @string, @preamble and
// @comment blocks are skipped.
#include <filesystem>
#include <string_view>
#include <vector>

#include "commands/import/readers/source_table.h"
#include "core/result.h"

Result<std::vector<BibEntry>> parse_bibtex(const std::filesystem::path& path);

// The same over text already in memory (valid UTF-8).
std::vector<BibEntry> parse_bibtex_text(std::string_view text);
