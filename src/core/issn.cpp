/*
 * Tries each position in turn and tests the shape only, without computing the check digit.
 */
#include "core/issn.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> first_issn_shaped(std::string_view text) {
    for (size_t i = 0; i + 8 <= text.size(); ++i) {
        // Starting inside a run of digits would match the tail of a longer number.
        if (i > 0 && is_digit(text[i - 1])) continue;
        size_t p = i;
        std::string key;
        for (int k = 0; k < 4 && p < text.size() && is_digit(text[p]); ++k) key += text[p++];
        if (key.size() != 4) continue;
        if (p < text.size() && text[p] == '-') ++p;
        for (int k = 0; k < 3 && p < text.size() && is_digit(text[p]); ++k) key += text[p++];
        if (key.size() != 7 || p >= text.size()) continue;
        const char check = text[p] == 'x' ? 'X' : text[p];
        if (!is_digit(check) && check != 'X') continue;
        key += check;
        ++p;
        // A digit or X straight after the match means a longer value, so "123456789" gives
        // nothing, while "1234-567x" gives "1234567X".
        if (p < text.size() && (is_digit(text[p]) || text[p] == 'X' || text[p] == 'x')) continue;
        return key;
    }
    return std::nullopt;
}
