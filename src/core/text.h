#pragma once
// Text helpers shared by every module. All text is UTF-8.
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Replaces every ill-formed sequence with U+FFFD (one per maximal bad subpart).
std::string utf8_lossy(std::string_view bytes);

// Full Unicode lower-casing (final sigma, U+0130 -> "i\u0307").
std::string unicode_lower(std::string_view text);

// Alphabetic property, or general category Nd, Nl or No.
bool is_unicode_alphanumeric(char32_t c);

// Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);

// Removes leading and trailing Unicode white space.
std::string_view trim(std::string_view text);

// Lower-cases A-Z only.
std::string ascii_lower(std::string_view text);

// ASCII tests that, unlike the C library's, never depend on the locale the
// window sets from the environment.
inline bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alphanumeric(char c) { return is_ascii_upper(c) || (c >= 'a' && c <= 'z') || is_ascii_digit(c); }
inline char ascii_lower_char(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal when ASCII letters match regardless of case and every other byte is equal.
bool ascii_iequals(std::string_view a, std::string_view b);

// Decodes one scalar value at `pos` of valid UTF-8 and advances `pos`.
char32_t next_code_point(std::string_view text, size_t& pos);

// Appends the UTF-8 encoding of `c`.
void append_utf8(std::string& out, char32_t c);
