/*
 * Brings text to one comparable form and takes surnames out of author names. Pure ASCII is folded
 * byte by byte; other text is lower-cased, decomposed with ICU, stripped of its accents and
 * written back as UTF-8. Both ways share the same step for letters and white space, so a term
 * folds alike whichever way it takes. Surnames are found by the comma or, without one, by whether
 * the last word looks like initials.
 */
#include "maps/folded_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <vector>

#include "core/text.h"

namespace {

bool is_ascii(std::string_view text) {
    // The bytes are read as unsigned because a signed char would make those from 0x80 up negative,
    // and they would pass as ASCII.
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Appends `c` unless it is white space following white space or nothing.
void append_folded_ascii(std::string& out, char c) {
    if (is_ascii_space(c)) {
        if (!out.empty() && out.back() != ' ') out += ' ';
        return;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters that carry no combining mark to take off and still have a plain spelling.
std::u32string_view plain_spelling(char32_t c) {
    // Only small letters are listed, since the caller lower-cases first, and the spellings must
    // stay ASCII because the caller narrows each character to one byte.
    switch (c) {
        case U'ø': return U"o";
        case U'ł': return U"l";
        case U'đ': return U"d";
        case U'ð': return U"d";
        case U'ß': return U"ss";
        case U'æ': return U"ae";
        case U'œ': return U"oe";
        case U'ı': return U"i";
        case U'þ': return U"th";
        default: return {};
    }
}

std::string fold_unicode(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    std::string lowered = unicode_lower(text);
    // When ICU fails, the text is still lower-cased but keeps its accents and spacing.
    if (U_FAILURE(status)) return lowered;
    icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(lowered), status);
    if (U_FAILURE(status)) return lowered;
    std::string out;
    out.reserve(lowered.size());
    // Moves by whole code points, as a character beyond U+FFFF takes two UTF-16 units.
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const char32_t c = static_cast<char32_t>(decomposed.char32At(i));
        // Decomposition turns "é" into "e" and a separate accent, which is skipped here.
        if (u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) continue;
        if (c < 0x80) {
            append_folded_ascii(out, static_cast<char>(c));
        } else if (is_unicode_whitespace(c)) {
            append_folded_ascii(out, ' ');
        } else if (std::u32string_view plain = plain_spelling(c); !plain.empty()) {
            for (char32_t p : plain) out += static_cast<char>(p);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

// A token of capitals only, as Web of Science writes initials ("JA").
bool is_initials_run(std::string_view token) {
    // The limit of four keeps a longer surname in capitals, such as "SMITH", from passing as
    // initials.
    if (token.empty() || token.size() > 4) return false;
    for (char c : token) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

// "J.A.", "J.-A.", "JA", "J": a token made of initials.
bool looks_like_initials(std::string_view token) {
    if (is_initials_run(token)) return true;
    bool letter_before = false;
    bool any = false;
    for (char c : token) {
        if (c == '.' || c == '-') {
            letter_before = false;
        } else if (c >= 'A' && c <= 'Z' && !letter_before) {
            letter_before = true;
            any = true;
        } else {
            return false;
        }
    }
    // Without a full stop, only the short runs of capitals accepted above count as initials.
    return any && token.find('.') != std::string_view::npos;
}

// The surname and the given names of a trimmed name: "Smith, John A.", "Smith J.A." or "John Smith".
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    if (size_t comma = name.find(','); comma != std::string_view::npos) {
        return {trim(name.substr(0, comma)), trim(name.substr(comma + 1))};
    }
    const size_t space = name.rfind(' ');
    if (space == std::string_view::npos) return {name, {}};
    const std::string_view last = name.substr(space + 1);
    // "Smith J.A." ends in initials, so the surname is all that comes before them; "John Smith"
    // does not, so its last word is the surname.
    if (looks_like_initials(last)) return {trim(name.substr(0, space)), last};
    return {last, trim(name.substr(0, space))};
}

}  // namespace

std::string folded_text(std::string_view text) {
    text = trim(text);
    if (!is_ascii(text)) {
        std::string folded = fold_unicode(text);
        // A white space character at the end can leave one space behind, hence the second trim.
        return std::string(trim(folded));
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_folded_ascii(out, c);
    return out;
}

std::string_view author_surname(std::string_view name) {
    return split_name(trim(name)).first;
}
