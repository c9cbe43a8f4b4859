#pragma once
// BibTeX: "@type{key, name = value, ...}" entries, or the same in parentheses
// "@type(key, ...)"; @string, @preamble and @comment blocks are skipped.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

// Hands each entry of text in memory (valid UTF-8) to `on_entry`, in file
// order, until it answers false.
void for_each_bibtex_entry(std::string_view text, const std::function<bool(BibEntry&&)>& on_entry);

// As above, over one part of a text read in parts: `whole` says whether the
// text runs to the end of the file. An entry that reaches the end of a part
// that is not the last may go on in the next, so it is left unread and its
// position returned, to be read again with more text after it. Otherwise gives
// the position after what was read. Each entry carries the line its "@" is on:
// `line` is the line of text[0] on entry and of the returned position on return;
// `stopped` says whether `on_entry` answered false.
size_t read_bibtex_entries(std::string_view text, bool whole, uint64_t& line,
                           const std::function<bool(BibEntry&&)>& on_entry, bool& stopped);

// Hands each entry of a BibTeX file to `on_entry` as for_each_bibtex_entry,
// reading the file in parts so that only the part at hand is in memory (an
// entry is never cut). Bytes that are not UTF-8 read as U+FFFD. `text_read`,
// when given, is kept at the count of text bytes read past. False when the
// file cannot be read.
bool for_each_bibtex_entry_in_file(const std::filesystem::path& path,
                                   const std::function<bool(BibEntry&&)>& on_entry, uint64_t* text_read = nullptr);
