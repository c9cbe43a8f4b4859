/*
 * Turns digit texts into bounded numbers, giving no value when a character, the length or the
 * range is wrong.
 */
#include "sources/field_numbers.h"

#include <string>

#include "core/text.h"

std::optional<int32_t> read_year(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    // The sign is not counted among the four digits, so "+2021" passes. The limit also keeps the
    // value far inside int32_t.
    if (i == text.size() || text.size() - i > 4) return std::nullopt;
    int32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kEarliestYear || value > kLatestYear) return std::nullopt;
    return value;
}

std::optional<uint32_t> read_count(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the value multiplied next is at most 4294967295 and the
        // uint64_t cannot overflow, however many digits follow.
        if (value > 4294967295ULL) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> cited_by_from_note(std::string_view note) {
    // Lower-casing can change byte lengths, so the offsets below hold for this copy and not for
    // the note.
    std::string lower = unicode_lower(note);
    size_t at = lower.find("cited by");
    if (at == std::string::npos) return std::nullopt;
    size_t digit = lower.find_first_of("0123456789", at + 8);
    if (digit == std::string::npos) return std::nullopt;
    size_t end = digit;
    while (end < lower.size() && lower[end] >= '0' && lower[end] <= '9') ++end;
    return read_count(std::string_view(lower).substr(digit, end - digit));
}
