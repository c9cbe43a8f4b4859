/*
 * Builds the keys that journal titles and ISSNs are matched by. A title goes through an ASCII pass
 * or a Unicode pass, which follow the same word rules, and then loses a leading "the" unless the
 * level is 0. title_variants_at adds the subtitle-free key at level 2, and title_variants supplies
 * the process-wide level, the only shared state here.
 */
#include "journals/title_keys.h"

#include "core/issn.h"
#include "core/text.h"

Result<uint8_t> get_title_matching() { return title_matching_level(); }

Result<uint8_t> set_title_matching(uint8_t level) {
    if (level > 2) return fail("Unknown title matching level.");
    // Relaxed order is enough because the level is a lone value: no other data is published along
    // with it.
    TITLE_MATCHING.store(level, std::memory_order_relaxed);
    return level;
}

namespace {

bool is_ascii(std::string_view text) {
    // The bytes are read as unsigned because a signed char would make those from 0x80 up negative,
    // and they would pass as ASCII.
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool is_ascii_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends one word to a key under construction, a single space before it.
void start_word(std::string& key, bool& in_word) {
    if (!in_word && !key.empty()) key += ' ';
    in_word = true;
}

// Most titles are ASCII: one pass, no Unicode tables.
std::string ascii_title_words(std::string_view title, bool ampersand_is_and) {
    std::string key;
    key.reserve(title.size() + 8);
    bool in_word = false;
    for (char c : title) {
        if (is_ascii_alphanumeric(c)) {
            start_word(key, in_word);
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        } else if (ampersand_is_and && (c == '&' || c == '+')) {
            // Ending the word on both sides makes the sign a word of its own, so "R&D" and "R & D"
            // both give "r and d".
            in_word = false;
            start_word(key, in_word);
            key += "and";
            in_word = false;
        } else {
            in_word = false;
        }
    }
    return key;
}

std::string unicode_title_words(std::string_view title, bool ampersand_is_and) {
    std::string text;
    if (ampersand_is_and) {
        text.reserve(title.size() + 16);
        for (char c : title) {
            // The added spaces keep "and" apart from its neighbours; surplus ones vanish in the
            // word loop below.
            if (c == '&' || c == '+') text += " and ";
            else text += c;
        }
    } else {
        text = title;
    }
    // Lower-casing comes first: full case mapping may change what a character is.
    std::string lower = unicode_lower(text);
    std::string key;
    key.reserve(lower.size());
    bool in_word = false;
    for (size_t pos = 0; pos < lower.size();) {
        size_t start = pos;
        // The call moves `pos` past the character, so the bytes from `start` to `pos` are the
        // whole character and are copied unchanged.
        char32_t c = next_code_point(lower, pos);
        if (is_unicode_alphanumeric(c)) {
            start_word(key, in_word);
            key.append(lower, start, pos - start);
        } else {
            in_word = false;
        }
    }
    return key;
}

void drop_leading_the(std::string& key) {
    // The space in the test keeps words such as "theory" whole. A title that is just "The" ends up
    // with an empty key.
    if (key == "the") key.clear();
    else if (key.starts_with("the ")) key.erase(0, 4);
}

}  // namespace

std::string normalize_title_at(std::string_view title, uint8_t level) {
    bool standard = level != 0;
    std::string key = is_ascii(title) ? ascii_title_words(title, standard) : unicode_title_words(title, standard);
    if (standard) drop_leading_the(key);
    return key;
}

std::vector<std::string> title_variants_at(std::string_view title, uint8_t level) {
    std::vector<std::string> variants{normalize_title_at(title, level)};
    size_t colon = title.find(':');
    // At level 2 "Work: The Review" gives "work the review" and then "work". "Work:" gives one
    // key, since both come out as "work", and a title that starts with a colon gets no prefix key.
    if (level == 2 && colon != std::string_view::npos) {
        std::string prefix = normalize_title_at(title.substr(0, colon), level);
        if (!prefix.empty() && prefix != variants.front()) variants.push_back(std::move(prefix));
    }
    return variants;
}

std::vector<std::string> title_variants(std::string_view title) {
    return title_variants_at(title, title_matching_level());
}

std::string normalize_issn(std::string_view issn) {
    // A field holding two ISSNs ("0001-6454; 1734-8471") or a label ("ISSN
    // 0001-4826") is keyed by its first ISSN.
    if (auto first = first_issn_shaped(issn)) return std::move(*first);
    // Reached when the search above yields nothing: the letters and digits are kept whatever their
    // number, and a text without any gives an empty key.
    std::string key;
    key.reserve(issn.size());
    for (char c : issn) {
        if (c >= 'a' && c <= 'z') key += static_cast<char>(c - 32);
        else if (is_ascii_alphanumeric(c)) key += c;
    }
    return key;
}

std::string_view title_matching_label(uint8_t level) {
    switch (level) {
        case 0: return "exact";
        case 1: return "standard (& = and, leading 'The' ignored)";
        default: return "extended (colon subtitles ignored)";
    }
}
