#pragma once
// ISSNs as sources write them, often beside other text.
#include <optional>
#include <string>
#include <string_view>

// The first ISSN-shaped value (four digits, an optional hyphen, three digits
// and a digit or X) standing apart from other digits, as its eight characters
// without the hyphen.
std::optional<std::string> first_issn_shaped(std::string_view text);
