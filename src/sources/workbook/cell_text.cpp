/*
 * Turns stored cell values into display text. Numbers kept as text are parsed and then written by
 * number_text, so the same value reads alike however its digits were stored. Parsers of numbers
 * and truth values answer nothing for text they do not accept, while the error functions fall back
 * to "#N/A".
 */
#include "sources/workbook/cell_text.h"

#include <charconv>
#include <cmath>

#include "core/text.h"

std::string integer_text(int64_t value) { return std::to_string(value); }

std::string number_text(double value) {
    if (std::isnan(value) || std::isinf(value)) return "#NUM!";
    // Below 1e15 the cast to int64_t cannot overflow, and negative zero comes out as "0".
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        return std::to_string(static_cast<int64_t>(value));
    }
    // Shortest round-trip digits, then written out without an exponent.
    char buf[64];
    // Scientific form gives the digits and the exponent separately, so the decimal point can be
    // placed by hand below.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    auto e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits += c;
    }
    std::string out;
    int point = exponent + 1;  // digits before the decimal point
    // 0.00125 arrives as 1.25e-03: digits "125", point -2, so two zeros go between "0." and the
    // digits.
    if (point <= 0) {
        out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        // 1.5e20 has digits "15" and point 21, so 19 zeros follow.
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return negative ? "-" + out : out;
}

std::optional<std::string> stored_number_text(std::string_view stored) {
    const std::string_view digits = trim(stored);
    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be a number, so "12abc" and empty text give nothing. from_chars
    // also accepts "inf" and "nan", hence the finite check.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
    return number_text(value);
}

std::optional<std::string> stored_boolean_text(std::string_view stored) {
    const std::string_view value = trim(stored);
    if (value == "1" || value == "true") return boolean_text(true);
    if (value == "0" || value == "false") return boolean_text(false);
    return std::nullopt;
}

std::string text_cell(std::string_view text) { return std::string(trim(text)); }

std::string error_text_from_code(uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        case 0x2B: return "#DATA!";
        default: return "#N/A";
    }
}

std::string error_text(std::string_view stored) {
    static constexpr std::string_view kErrors[] = {"#DIV/0!", "#N/A", "#NAME?", "#NULL!",
                                                   "#NUM!",   "#REF!", "#VALUE!", "#DATA!"};
    for (std::string_view error : kErrors) {
        // The match is exact: other letter case or surrounding white space leads to the fallback.
        if (stored == error) return std::string(error);
    }
    return "#N/A";
}
