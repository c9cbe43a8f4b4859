#pragma once
// The keys journals are matched by: title keys at the title-matching level,
// and ISSN keys.
//
// Matching is exact on these keys (no fuzzy or partial matching). How titles are
// normalised depends on the process-wide title-matching level (below):
//   0 exact     case and punctuation ignored, nothing else;
//   1 standard  as 0, and "&" or "+" reads as "and", a leading "The" is ignored;
//   2 extended  as 1, and a title also matches by its part before the first colon.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

// The process-wide title-matching level: 0 exact, 1 standard, 2 extended.
// It starts at 1 and is never saved; the host sets it only through
// set_title_matching.
inline std::atomic<uint8_t> TITLE_MATCHING{1};

inline uint8_t title_matching_level() { return TITLE_MATCHING.load(std::memory_order_relaxed); }

Result<uint8_t> get_title_matching();
// Fails with "Unknown title matching level." above 2.
Result<uint8_t> set_title_matching(uint8_t level);

// The title key of `title` at `level`: lower-case words of Unicode letters and
// digits (accents kept) separated by single spaces. At levels 1 and 2 "&" and
// "+" read as "and" and a first word "the" is dropped. Pure; also builds the
// title part of the import's duplicate key.
std::string normalize_title_at(std::string_view title, uint8_t level);

// The title keys to try for `title`, best first: its key at `level`, and at
// level 2 also the key of its part before the first ":" when that is not empty
// and differs from the first.
std::vector<std::string> title_variants_at(std::string_view title, uint8_t level);

// title_variants_at the current title-matching level (read once per call).
std::vector<std::string> title_variants(std::string_view title);

// The ISSN key: the ASCII letters and digits of `issn`, letters upper-cased,
// everything else dropped ("1475-679x" gives "1475679X"). No length or check
// digit test. Pure.
std::string normalize_issn(std::string_view issn);

// The label of a level as written into a screening run's data manifest.
std::string_view title_matching_label(uint8_t level);
