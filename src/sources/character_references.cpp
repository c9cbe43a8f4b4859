/*
 * Replaces character references in a string in one pass from left to right. Each "&" with a ";"
 * close behind it has the text between them looked up, by name first and then as a number. What
 * was decoded is not read again, so "&amp;lt;" becomes "&lt;" and stays so.
 */
#include "sources/character_references.h"

#include <array>
#include <charconv>
#include <string_view>

#include "core/text.h"

namespace {

struct NamedReference {
    std::string_view name;
    char character;
};

constexpr std::array<NamedReference, 5> kNamed = {{
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
}};

// The character of the reference whose text (between "&" and ";") is `body`; 0 when there is none.
char32_t referenced_character(std::string_view body) {
    for (const NamedReference& named : kNamed) {
        if (body == named.name) return static_cast<char32_t>(named.character);
    }
    if (body.size() < 2 || body[0] != '#') return 0;
    std::string_view digits = body.substr(1);
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X') {
        digits.remove_prefix(1);
        base = 16;
    }
    uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // "#x" alone leaves no digits, and "#12a" stops before the end; both count as no reference, as
    // does a number too large for 32 bits.
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return 0;
    // Zero doubles as the answer for "none"; surrogates and values past 0x10FFFF are not
    // characters UTF-8 can encode.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return static_cast<char32_t>(value);
}

// The longest reference text considered ("#x10FFFF" and the names fit).
constexpr size_t kMaxReferenceBody = 8;

}  // namespace

void decode_character_references(std::string& text) {
    size_t amp = text.find('&');
    if (amp == std::string::npos) return;
    std::string out(text, 0, amp);
    while (amp != std::string::npos) {
        const size_t semicolon = text.find(';', amp + 1);
        const bool near = semicolon != std::string::npos && semicolon - amp - 1 <= kMaxReferenceBody;
        const char32_t character = near ? referenced_character(std::string_view(text).substr(amp + 1, semicolon - amp - 1)) : 0;
        // After a failed lookup only the "&" is passed, so in "&&amp;" the second one is still
        // decoded.
        size_t resume = amp + 1;
        if (character) {
            append_utf8(out, character);
            resume = semicolon + 1;
        } else {
            out += '&';
        }
        amp = text.find('&', resume);
        out.append(text, resume, (amp == std::string::npos ? text.size() : amp) - resume);
    }
    text = std::move(out);
}
