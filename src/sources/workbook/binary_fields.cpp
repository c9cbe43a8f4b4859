/*
 * Decodes little-endian fields, RK numbers and UTF-16 text from binary workbook data. The wider
 * reads are built from read_u16, low half first, so the result does not depend on the machine's
 * byte order.
 */
#include "sources/workbook/binary_fields.h"

#include <bit>

#include "core/text.h"

uint16_t read_u16(std::string_view data, size_t pos) {
    // Without the unsigned casts a byte of 0x80 or more would sign-extend and spoil the high bits.
    return static_cast<uint16_t>(static_cast<uint8_t>(data[pos]) | static_cast<uint8_t>(data[pos + 1]) << 8);
}

uint32_t read_u32(std::string_view data, size_t pos) {
    return static_cast<uint32_t>(read_u16(data, pos)) | static_cast<uint32_t>(read_u16(data, pos + 2)) << 16;
}

double read_f64(std::string_view data, size_t pos) {
    const uint64_t bits = static_cast<uint64_t>(read_u32(data, pos)) | static_cast<uint64_t>(read_u32(data, pos + 4)) << 32;
    return std::bit_cast<double>(bits);
}

double rk_value(uint32_t rk) {
    double value = 0;
    if (rk & 0x02) {
        // The signed shift keeps negative integers negative. For example, 0x134B is 1234 with both
        // flag bits set, giving 12.34.
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        value = std::bit_cast<double>(static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32);
    }
    if (rk & 0x01) value /= 100;
    return value;
}

std::string utf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}
