#pragma once
// The pieces the binary workbook formats (xls, xlsb) share: little-endian
// fields, RK numbers and UTF-16 text.
#include <cstdint>
#include <string>
#include <string_view>

// Little-endian fields at `pos`; the caller checks the length.
uint16_t read_u16(std::string_view data, size_t pos);
uint32_t read_u32(std::string_view data, size_t pos);
double read_f64(std::string_view data, size_t pos);

// The value of an RK number: a 30-bit integer or the high 30 bits of a
// double, divided by 100 when its lowest bit says so.
double rk_value(uint32_t rk);

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);
