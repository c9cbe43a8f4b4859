#pragma once
// BibTeX: "@type{key, name = value, ...}" entries; @string, @preamble and
// @comment blocks are skipped.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

// Hands each entry of text in memory (valid UTF-8) to `on_entry`, in file
// order, until it answers false.
void for_each_bibtex_entry(std::string_view text, const std::function<bool(BibEntry&&)>& on_entry);
