#pragma once
// ISSNs as exports write them, one or more to a field.
#include <optional>
#include <string>
#include <string_view>

// The first ISSN-shaped value (four digits, an optional hyphen, three digits
// and a digit or X) standing apart from other digits, as its eight characters
// without the hyphen.
std::optional<std::string> first_issn_shaped(std::string_view text);
