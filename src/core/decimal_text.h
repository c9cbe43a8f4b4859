#pragma once
// Real numbers as text for files people read back into other programs.
#include <string>

/// The shortest decimal text that reads back as exactly `value`, written
/// without an exponent and without a fractional part when the value is whole:
/// 14.0 gives "14", 13.8 gives "13.8", 1e-7 gives "0.0000001".
std::string shortest_decimal(double value);
