/*
 * Turns the text of an authors field into separate names, or into a comparison key for the first
 * of them. The two jobs split by different rules: split_authors respects braces and tries
 * semicolons, then "and", then commas, while first_author_surname cuts at fixed separators without
 * looking at braces. No state is kept between calls. The split names are views, so the caller's
 * text must outlive them.
 */
#include "duplicates/author_names.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"
#include "journals/title_keys.h"

namespace {

// Surnames are keyed as the standard title-matching level keys titles.
constexpr uint8_t kStandardTitleLevel = 1;
constexpr std::string_view kNoAuthorName = "[No author name available]";

bool is_name_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits at the word "and" standing between white space outside braces.
template <class Emit>
void split_at_and(std::string_view text, Emit&& emit) {
    // A "}" without a "{" is ignored, so the depth never falls below zero; an unclosed "{" stops
    // all splitting after it.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        // In "A and B" the word is found at 2, "A " is emitted and the next piece starts at 5. An
        // "and" that ends the text has nothing after it and stays in the name.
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
        // One piece that fails rejects the whole list, and so does the empty piece after a
        // trailing comma.
        if (name.size() < 3 || name.back() != '.' || name.find(' ') == std::string_view::npos) return false;
    }
    return true;
}

// The words of a name apart by single spaces.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string_view trim_space(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<std::string_view> split_authors(std::string_view authors) {
    std::vector<std::string_view> names;
    auto keep = [&](std::string_view piece) {
        piece = trim(piece);
        if (!piece.empty() && piece != kNoAuthorName) names.push_back(piece);
    };
    if (authors.find(';') == std::string_view::npos) {
        split_at_and(authors, keep);
        if (names.size() != 1 || !is_initialled_name_list(names.front())) return names;
        // Copied before the clear, which destroys the element that names.front() refers to; the
        // characters belong to the caller's text.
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

std::string first_author_surname(std::string_view authors) {
    std::string_view first = authors;
    for (std::string_view separator : {" and ", ";", " AND "}) {
        // Each cut works on what the one before left: "Zuber J; Smith A and Lee B" becomes "Zuber
        // J; Smith A", then "Zuber J".
        size_t at = first.find(separator);
        if (at != std::string_view::npos) first = first.substr(0, at);
    }
    first = trim_space(first);
    // "Last, F." names the surname before the comma, "Zuber J" before the initials, "John Zuber" last.
    const size_t comma = first.find(',');
    if (comma != std::string_view::npos) first = first.substr(0, comma);
    auto words = words_of(first);
    if (words.empty()) return {};
    auto is_initials = [](std::string_view word) {
        return word.size() <= 3 && std::all_of(word.begin(), word.end(), [](char c) {
                   return std::isupper(static_cast<unsigned char>(c)) || c == '.';
               });
    };
    std::string_view surname = comma != std::string_view::npos ? first : words.back();
    // The word count keeps a lone short surname in capitals, such as "LI", from being taken for
    // initials.
    if (words.size() > 1 && is_initials(words.back())) {
        // Both views point into the same text, so the pointer difference is the offset of the last
        // word: 12 in "Le Quintrec M", which leaves "Le Quintrec ".
        surname = first.substr(0, static_cast<size_t>(words.back().data() - first.data()));
    }
    std::string key = normalize_title_at(surname, kStandardTitleLevel);
    std::erase(key, ' ');
    return key;
}

