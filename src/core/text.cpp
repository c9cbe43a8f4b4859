/*
 * Checks, repairs, decodes, encodes, lower-cases and trims UTF-8. sequence_length judges a single
 * sequence, and the validity check, the lossy copy and the decoder all rely on it, so they agree
 * on what is ill-formed. trim moves through the text with the decoder and the white-space test,
 * while ICU supplies case mapping and character properties beyond ASCII. No state is kept between
 * calls; trim returns a view into its argument, so that text must outlive the result.
 */
#include "core/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace {

// Length of the well-formed sequence starting at p, or 0 when the bytes there
// are ill-formed; `bad` receives the length of the maximal ill-formed subpart.
size_t sequence_length(const unsigned char* p, size_t left, size_t& bad) {
    unsigned char b0 = p[0];
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    // Only the second byte can have a narrower range than 80 to BF: the limits after E0 and F0
    // exclude overlong forms, the one after ED excludes surrogates, and the one after F4 excludes
    // values above U+10FFFF. C0, C1 and F5 to FF match no branch and are refused.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
    else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
    else if (b0 == 0xED) { need = 2; hi = 0x9F; }
    else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) { need = 3; lo = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
    else return 0;
    for (size_t i = 1; i <= need; ++i) {
        // The bytes before index i were acceptable, so together they form the bad subpart. E2 82
        // at the end of the text needs two more bytes and stops at i = 2 with bad = 2; E0 80 stops
        // at i = 1 with bad = 1.
        if (i >= left) { bad = i; return 0; }
        unsigned char b = p[i];
        unsigned char l = (i == 1) ? lo : 0x80, h = (i == 1) ? hi : 0xBF;
        if (b < l || b > h) { bad = i; return 0; }
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            // The mask tests the top bit of eight bytes at once, whatever the byte order; memcpy
            // allows the load from an unaligned address.
            uint64_t chunk;
            __builtin_memcpy(&chunk, p + i, 8);
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (p[i] < 0x80) { ++i; continue; }
        size_t bad;
        size_t len = sequence_length(p + i, n - i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    std::string out;
    out.reserve(n + 16);
    while (i < n) {
        size_t bad;
        size_t len = sequence_length(p + i, n - i, bad);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // bad is at least 1, so the loop advances on ill-formed input too.
            i += bad;
        } else {
            out.append(bytes.data() + i, len);
            i += len;
        }
    }
    return out;
}

// Requires pos < text.size(), because the lead byte is read before any bounds check.
char32_t next_code_point(std::string_view text, size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char b0 = p[pos];
    if (b0 < 0x80) { ++pos; return b0; }
    // Ill-formed input never reads past the end: one replacement per bad byte.
    size_t bad;
    size_t len = sequence_length(p + pos, text.size() - pos, bad);
    if (len == 0) { pos += bad; return 0xFFFD; }
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is U+00E9.
    if (b0 < 0xE0) { char32_t c = ((b0 & 0x1F) << 6) | (p[pos + 1] & 0x3F); pos += 2; return c; }
    if (b0 < 0xF0) {
        char32_t c = ((b0 & 0x0F) << 12) | ((p[pos + 1] & 0x3F) << 6) | (p[pos + 2] & 0x3F);
        pos += 3;
        return c;
    }
    char32_t c = ((b0 & 0x07) << 18) | ((p[pos + 1] & 0x3F) << 12) | ((p[pos + 2] & 0x3F) << 6) |
                 (p[pos + 3] & 0x3F);
    pos += 4;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string unicode_lower(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) { ascii = false; break; }
    }
    if (ascii) return ascii_lower(text);

    UErrorCode status = U_ZERO_ERROR;
    int32_t wide_len = 0;
    u_strFromUTF8Lenient(nullptr, 0, &wide_len, text.data(), static_cast<int32_t>(text.size()), &status);
    // The sizing call above reports an overflow by design, and ICU functions return at once when
    // entered with a failed status, so it is cleared before the real call.
    status = U_ZERO_ERROR;
    std::vector<UChar> wide(static_cast<size_t>(wide_len) + 1);
    u_strFromUTF8Lenient(wide.data(), wide_len + 1, &wide_len, text.data(),
                         static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);

    std::vector<UChar> lower(static_cast<size_t>(wide_len) * 3 + 4);
    status = U_ZERO_ERROR;
    int32_t lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                     wide_len, "", &status);
    // Lower-casing can lengthen text. If even this buffer is too short, ICU has returned the
    // length needed, and the second call uses it.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lower.resize(static_cast<size_t>(lower_len) + 1);
        status = U_ZERO_ERROR;
        lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                 wide_len, "", &status);
    }
    if (U_FAILURE(status)) return std::string(text);

    std::string out;
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &out_len, lower.data(), lower_len, &status);
    // Sized without room for ICU's terminator, since std::string keeps its own; ICU then gives a
    // warning, not a failure.
    out.resize(static_cast<size_t>(out_len));
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), out_len + 1 > 0 ? out_len : 0, &out_len, lower.data(), lower_len, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::string(text);
    return out;
}

bool is_unicode_alphanumeric(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    int8_t type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_unicode_whitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string_view trim(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t pos = begin;
        if (!is_unicode_whitespace(next_code_point(text, pos))) break;
        begin = pos;
    }
    size_t end = text.size();
    while (end > begin) {
        // Walks back over continuation bytes (10xxxxxx) to the lead byte, so a multi-byte space is
        // decoded whole: for C2 A0, start moves from A0 to C2.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t pos = start;
        if (!is_unicode_whitespace(next_code_point(text, pos))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    // Folding ASCII case never changes the length, so texts of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}
