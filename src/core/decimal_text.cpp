#include "core/decimal_text.h"

#include <array>
#include <charconv>

std::string shortest_decimal(double value) {
    // Fixed notation without a precision is the shortest round-trip text with
    // any exponent written out; the largest double needs 309 digits before the point.
    std::array<char, 400> buffer;
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc()) return {};
    return std::string(buffer.data(), end);
}
