/*
 * Checks that doubles are written in plain decimal notation, with as few digits as still read back
 * to the same value.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/decimal_text.h"

TEST(DecimalText, ShortestTextThatReadsBackWithoutExponent) {
    struct Case { double value; const char* text; };
    for (const auto& c : {Case{14.0, "14"}, Case{13.8, "13.8"}, Case{2.0, "2"}, Case{0.1 + 0.2, "0.30000000000000004"},
                          Case{-0.5, "-0.5"}, Case{1e-7, "0.0000001"}, Case{1.5e21, "1500000000000000000000"},
                          Case{123456.789, "123456.789"}, Case{0.0, "0"}}) {
        const std::string text = shortest_decimal(c.value);
        EXPECT_EQ(text, c.text);
        // Exact equality is meant: 0.1 + 0.2 needs all 17 digits, since 0.3 would read back as a
        // different double.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
    }
    // The extremes fit and read back exactly.
    for (double value : {1.7976931348623157e308, 4.9406564584124654e-324}) {
        const std::string text = shortest_decimal(value);
        EXPECT_EQ(text.find('e'), std::string::npos);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
    }
}
