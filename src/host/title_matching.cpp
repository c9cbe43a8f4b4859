/*
 * Reads and sets the shared level, refusing values above 2 before anything is stored.
 */
#include "host/title_matching.h"

Result<uint8_t> get_title_matching() { return title_matching_level(); }

Result<uint8_t> set_title_matching(uint8_t level) {
    if (level > 2) return fail("Unknown title matching level.");
    TITLE_MATCHING.store(level, std::memory_order_relaxed);
    return level;
}
