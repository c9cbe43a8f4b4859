#pragma once
// Numbers read from exported fields: years and citation counts, strictly.
#include <cstdint>
#include <optional>
#include <string_view>

// Optional sign and ASCII digits only, within the 32-bit signed range.
std::optional<int32_t> read_year(std::string_view text);
// Optional "+" and ASCII digits only, at most 4294967295.
std::optional<uint32_t> read_count(std::string_view text);

// The count after the first "cited by" of a note ("Cited by: 12; ..." gives 12).
std::optional<uint32_t> cited_by_from_note(std::string_view note);
