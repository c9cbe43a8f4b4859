#pragma once
// The process-wide title-matching level: 0 exact, 1 standard, 2 extended.
// It starts at 1 and is never saved.
#include <atomic>
#include <cstdint>

#include "core/result.h"

inline std::atomic<uint8_t> TITLE_MATCHING{1};

inline uint8_t title_matching_level() { return TITLE_MATCHING.load(std::memory_order_relaxed); }

Result<uint8_t> get_title_matching();
Result<uint8_t> set_title_matching(uint8_t level);
