/*
 * Reduces author text to a folded surname plus initials, so that different spellings of a name can
 * be compared. split_authors cuts a list into trimmed pieces, author_name decides which words are
 * surname and which are given names, and folded and initials_of normalize the two parts.
 * author_key joins them into one string, while first_author and same_person work on the parts. The
 * pieces from split_authors are views into the caller's text, which must outlive them.
 */
#include "duplicates/author_key.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/text.h"

namespace {

// A piece equal to this is dropped after trimming; otherwise all records carrying it would appear
// to share one author.
constexpr std::string_view kNoAuthorName = "[No author name available]";

bool is_name_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits at the word "and" standing between white space outside braces.
template <class Emit>
void split_at_and(std::string_view text, Emit&& emit) {
    // Depth never falls below zero, so a stray closing brace cannot stop later splits. "{Barnes
    // and Noble} and Lee" splits only at the second "and", where depth is back to 0.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        if (depth == 0 && i > 0 && is_name_space(text[i - 1]) && text.substr(i, 3) == "and" && i + 3 < text.size() &&
            is_name_space(text[i + 3])) {
            emit(text.substr(start, i - start));
            start = i + 3;
        }
    }
    emit(text.substr(start));
}

// "Osei-Kyei R., Tam V.": names that each end in an initial's full stop,
// with commas between them. "Smith, J." is one name: "Smith" has no initial.
bool is_initialled_name_list(std::string_view text) {
    if (text.find(',') == std::string_view::npos) return false;
    size_t start = 0;
    for (size_t end = 0; end != std::string_view::npos; start = end + 1) {
        end = text.find(',', start);
        const std::string_view name = trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        // A trailing comma leaves an empty last piece, which fails the size test, so the text is
        // not treated as a list.
        if (name.size() < 3 || name.back() != '.' || name.find(' ') == std::string_view::npos) return false;
    }
    return true;
}

// The words are views into `text`, which span_of depends on; runs of blanks produce no empty
// words.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// "M.W.", "MW", "J.-P.", "R": one to three capital letters, each perhaps
// followed by a full stop or a hyphen.
bool is_initials(std::string_view word) {
    // "Li" fails on its small letter and "WANG" has too many letters, but a surname such as "LEE"
    // in capitals does pass as initials. A word of stops and hyphens alone has no letters and
    // fails.
    size_t letters = 0;
    for (size_t pos = 0; pos < word.size();) {
        char32_t c = next_code_point(word, pos);
        if (c == '.' || c == '-') continue;
        if (!u_isupper(static_cast<UChar32>(c))) return false;
        ++letters;
    }
    return letters >= 1 && letters <= 3;
}

// A few letters that carry no combining mark to remove.
void append_folded_letter(std::string& out, char32_t c) {
    // Expects lower-case input: folded applies u_tolower before calling, so capitals need no cases
    // here.
    switch (c) {
        case U'ß': out += "ss"; return;
        case U'æ': out += "ae"; return;
        case U'œ': out += "oe"; return;
        case U'ø': out += 'o'; return;
        case U'ł': out += 'l'; return;
        case U'đ': out += 'd'; return;
        case U'ı': out += 'i'; return;
        default: append_utf8(out, c);
    }
}

// Lower case, diacritics removed, letters and digits only.
std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (ascii) {
        for (char c : text) {
            if (c >= 'A' && c <= 'Z') out += static_cast<char>(c + 32);
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
        }
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // NFKD separates a letter from its accents, which are then skipped as non-spacing marks:
    // "Müller" becomes "muller". If normalization fails, the undecomposed source is used, and
    // accented letters keep their accents.
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString parts = U_SUCCESS(status) ? decompose->normalize(source, status) : source;
    if (U_FAILURE(status)) parts = source;
    for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
        UChar32 c = parts.char32At(i);
        if (u_charType(c) == U_NON_SPACING_MARK || !u_isalnum(c)) continue;
        append_folded_letter(out, static_cast<char32_t>(u_tolower(c)));
    }
    return out;
}

// One initial per given name; "MW" written without stops is two.
std::string initials_of(std::string_view given) {
    std::string initials;
    size_t start = 0;
    while (start < given.size()) {
        size_t end = given.find_first_of(" \t.-", start);
        if (end == std::string_view::npos) end = given.size();
        std::string_view word = given.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        std::string letters = folded(word);
        // Name suffixes are not given names: in "Smith, Jr., John", "Jr" is skipped here, the lone
        // comma folds to nothing, and only "j" remains.
        if (letters.empty() || letters == "jr" || letters == "sr") continue;
        if (is_initials(word)) {
            initials += letters;
        } else {
            // Takes the first whole code point, not the first byte, so "Émile" gives "e".
            size_t first_letter_end = 0;
            next_code_point(word, first_letter_end);
            initials += folded(word.substr(0, first_letter_end));
        }
    }
    return initials;
}

// Both words must be views into `text`, with `first` not after `last`, since the offsets come from
// pointer differences. The blanks between them are kept.
std::string_view span_of(std::string_view text, std::string_view first, std::string_view last) {
    return text.substr(static_cast<size_t>(first.data() - text.data()),
                       static_cast<size_t>(last.data() + last.size() - first.data()));
}

}  // namespace

std::vector<std::string_view> split_authors(std::string_view authors) {
    std::vector<std::string_view> names;
    auto keep = [&](std::string_view piece) {
        piece = trim(piece);
        if (!piece.empty() && piece != kNoAuthorName) names.push_back(piece);
    };
    // One semicolon anywhere makes semicolons the only separators, so "Smith, J.; Lee, K." keeps
    // its commas inside the names.
    if (authors.find(';') == std::string_view::npos) {
        split_at_and(authors, keep);
        if (names.size() != 1 || !is_initialled_name_list(names.front())) return names;
        // Copied before clear() because front() refers to an element of `names`; the characters
        // themselves belong to `authors` and stay valid.
        const std::string_view listed = names.front();
        names.clear();
        size_t start = 0;
        for (size_t end; (end = listed.find(',', start)) != std::string_view::npos; start = end + 1) {
            keep(listed.substr(start, end - start));
        }
        keep(listed.substr(start));
        return names;
    }
    size_t start = 0;
    for (size_t end; (end = authors.find(';', start)) != std::string_view::npos; start = end + 1) {
        keep(authors.substr(start, end - start));
    }
    keep(authors.substr(start));
    return names;
}

AuthorName author_name(std::string_view name) {
    name = trim(name);
    std::string_view surname, given;
    if (size_t comma = name.find(','); comma != std::string_view::npos) {
        const std::string_view before = trim(name.substr(0, comma));
        const auto words = words_of(before);
        // "Zuber J" ends in initials, so the comma separates people. In "van der Berg, J." the
        // last word before the comma is no initial, so all three words form the surname.
        if (words.size() > 1 && is_initials(words.back())) {
            // "Zuber J, Loirat C": a list of names in "Surname Initials" form; the first is read.
            surname = span_of(before, words.front(), words[words.size() - 2]);
            given = words.back();
        } else {
            surname = before;
            given = trim(name.substr(comma + 1));
        }
    } else {
        const auto words = words_of(name);
        if (words.empty()) return {};
        // Both scans leave at least one word for the surname, even when every word looks like
        // initials. Trailing initials are tried first, so "Tingley M W" stops at last = 1. "Morgan
        // W. Tingley" has none at either end and takes its last word as surname, giving "tingley"
        // and "mw", the same as "Tingley M.W.".
        size_t last = words.size();
        while (last > 1 && is_initials(words[last - 1])) --last;
        size_t first = 0;
        while (first + 1 < words.size() && is_initials(words[first])) ++first;
        if (last < words.size()) {  // "Tingley M.W.", "Tingley M W"
            surname = span_of(name, words.front(), words[last - 1]);
            given = span_of(name, words[last], words.back());
        } else if (first > 0) {  // "M.W. Tingley", "J. van der Berg"
            surname = span_of(name, words[first], words.back());
            given = span_of(name, words.front(), words[first - 1]);
        } else if (words.size() > 1) {  // "Morgan W. Tingley"
            surname = words.back();
            given = span_of(name, words.front(), words[words.size() - 2]);
        } else {
            surname = words.front();
        }
    }
    return {folded(surname), initials_of(given)};
}

std::string author_key(std::string_view name) {
    AuthorName parts = author_name(name);
    // Without initials the key is the surname alone, with no trailing space.
    if (parts.initials.empty()) return parts.surname;
    return parts.surname + ' ' + parts.initials;
}

AuthorName first_author(std::string_view authors) {
    auto names = split_authors(authors);
    return names.empty() ? AuthorName{} : author_name(names.front());
}

bool same_person(const AuthorName& a, const AuthorName& b) {
    if (a.surname != b.surname) return false;
    // Only the shared length is compared: "m" matches "mw", but "mw" does not match "mk". Missing
    // initials match any, so the relation is not transitive and must not be used as an equality
    // for grouping.
    const size_t shorter = std::min(a.initials.size(), b.initials.size());
    return a.initials.compare(0, shorter, b.initials, 0, shorter) == 0;
}

// Size is counted in bytes, and a tie keeps the name already shown.
bool fuller_name(std::string_view candidate, std::string_view shown) { return candidate.size() > shown.size(); }
