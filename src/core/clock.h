#pragma once
#include <chrono>
#include <string>

// RFC 3339 in UTC with the offset written +00:00 and fractional seconds only
// when present, in groups of 3 digits (0, 3, 6 or 9).
std::string format_rfc3339(std::chrono::system_clock::time_point when);

std::string now_rfc3339();
