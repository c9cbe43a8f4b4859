#pragma once
// Years and counts as the sources write them, read strictly.
#include <cstdint>
#include <optional>
#include <string_view>

// The count after the first "cited by" of a note ("Cited by: 12; ..." gives 12).
std::optional<uint32_t> cited_by_from_note(std::string_view note);

// Years a record may name: a written year of four digits at most. "0", "-44" or
// "20201" are no publication year; they are kept as written and counted as
// unrecognised.
inline constexpr int32_t kEarliestYear = 1000;
inline constexpr int32_t kLatestYear = 9999;

// Optional "+" and ASCII digits only, from kEarliestYear to kLatestYear.
std::optional<int32_t> read_year(std::string_view text);
// Optional "+" and ASCII digits only, at most 4294967295.
std::optional<uint32_t> read_count(std::string_view text);
