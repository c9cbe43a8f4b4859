/*
 * Builds the text from whole seconds, broken down in UTC by gmtime_r, and a separately formatted
 * fraction of a second.
 */
#include "core/clock.h"

#include <cstdio>
#include <ctime>

std::string format_rfc3339(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto ns_total = duration_cast<nanoseconds>(when.time_since_epoch()).count();
    int64_t secs = ns_total / 1'000'000'000;
    int64_t nanos = ns_total % 1'000'000'000;
    // Integer division truncates toward zero, so a time before 1970 can leave a negative
    // remainder. Borrowing one second keeps the fraction positive: -0.25 s first gives 0 and
    // -250000000, then -1 and 750000000, which prints as 23:59:59.750 on the previous day.
    if (nanos < 0) { nanos += 1'000'000'000; secs -= 1; }
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string out(buf, static_cast<size_t>(n));
    if (nanos != 0) {
        char frac[16];
        if (nanos % 1'000'000 == 0) std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1'000'000));
        else if (nanos % 1'000 == 0) std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1'000));
        else std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
        out += frac;
    }
    out += "+00:00";
    return out;
}

std::string now_rfc3339() { return format_rfc3339(std::chrono::system_clock::now()); }
