#include "core/kill_point.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>

void kill_point(std::string_view name) {
    const char* armed = std::getenv(kKillPointVariable);
    if (!armed) return;
    std::string_view wanted = armed;
    uint64_t pass = 1;
    if (size_t colon = wanted.find(':'); colon != std::string_view::npos) {
        // When no number follows the colon, from_chars leaves pass at 1, the same as no colon.
        std::from_chars(wanted.data() + colon + 1, wanted.data() + wanted.size(), pass);
        wanted = wanted.substr(0, colon);
    }
    if (wanted != name) return;
    // Only passes of the armed name get here, so one counter is enough, and being atomic it counts
    // across threads.
    static std::atomic<uint64_t> passes{0};
    if (++passes >= pass) _exit(kKillPointExitStatus);
}
