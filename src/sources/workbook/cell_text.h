#pragma once
// How one workbook cell becomes text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Integers as digits; whole numbers below 1e15 without a fraction; anything
// else as the shortest decimal that reads back to the same double, never in
// exponent form. Date serials go through here too.
std::string number_text(double value);

std::string integer_text(int64_t value);

// A number the XML formats store as decimal text, through number_text;
// nothing when the stored text is not a finite number.
std::optional<std::string> stored_number_text(std::string_view stored);

// Text cells lose their surrounding white space.
std::string text_cell(std::string_view text);

inline std::string boolean_text(bool value) { return value ? "true" : "false"; }

// A truth value the XML formats store as "1", "true", "0" or "false"; nothing
// for any other text.
std::optional<std::string> stored_boolean_text(std::string_view stored);

// The error text the XML formats store, when it is one of the eight; "#N/A"
// for any other.
std::string error_text(std::string_view stored);

// The error texts by the codes the binary formats store (0x07 #DIV/0!, ...);
// "#N/A" for a code that is not one of the eight.
std::string error_text_from_code(uint8_t code);
