#include "duplicates/possible_duplicates.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <tuple>
#include <string_view>
#include <unordered_map>

#include "core/text.h"
#include "duplicates/author_key.h"
#include "journals/matching.h"

namespace {

// Each paper is compared with this many followers in every sorted order.
constexpr size_t kNeighbours = 5;
constexpr uint8_t kStandardLevel = 1;
// Words this long or longer may match a word one edit away.
constexpr size_t kSpellingWordSize = 5;

bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (ascii_lower_char(text[i]) != word[i]) return false;
    }
    return true;
}

// A trailing "[...]" or a correction tail "(vol ...)", "(Erratum ...)": where it starts, when the title has one.
std::optional<size_t> annotation_start(std::string_view title) {
    if (title.empty()) return std::nullopt;
    if (title.back() == ']') {
        size_t open = title.rfind('[');
        if (open == std::string_view::npos || title.substr(open + 1).find(']') != title.size() - open - 2) {
            return std::nullopt;
        }
        return open;
    }
    if (title.back() == ')') {
        size_t open = title.rfind('(');
        if (open == std::string_view::npos) return std::nullopt;
        std::string_view inside = title.substr(open + 1);
        for (std::string_view word : {"vol", "erratum", "correction", "retraction"}) {
            if (starts_with_word(inside, word)) return open;
        }
    }
    return std::nullopt;
}

std::string_view without_annotations(std::string_view title) {
    for (;;) {
        title = trim(title);
        while (!title.empty() && title.back() == '.') title = trim(title.substr(0, title.size() - 1));
        auto start = annotation_start(title);
        if (!start || trim(title.substr(0, *start)).empty()) break;
        title = title.substr(0, *start);
    }
    if (title.size() >= 2 && title.front() == '[' && title.back() == ']') title = title.substr(1, title.size() - 2);
    return title;
}

// The leading letters and digits of a volume or page text, lower-cased; empty unless they hold a digit.
std::string leading_number(std::string_view text) {
    text = trim(text);
    std::string token;
    for (char c : text) {
        if (!is_ascii_alphanumeric(c)) break;
        token += ascii_lower_char(c);
    }
    if (std::none_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    return token;
}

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

// One edit apart (a letter added, dropped, changed or two neighbours swapped), for words of five letters or more:
// "haemolytic"/"hemolytic", "labour"/"labor".
bool one_edit_apart(std::string_view a, std::string_view b) {
    if (a.size() < kSpellingWordSize || b.size() < kSpellingWordSize) return false;
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);
    if (i == a.size()) return false;  // equal words are not one edit apart
    if (a.substr(i + 1) == b.substr(i + 1)) return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

// The number a word gives a part: "2", "two", "second" or "ii"; 0 when it gives none.
int part_word_number(std::string_view word) {
    static constexpr std::array<std::array<std::string_view, 4>, 10> kNames = {{
        {"1", "one", "first", "i"},    {"2", "two", "second", "ii"},  {"3", "three", "third", "iii"},
        {"4", "four", "fourth", "iv"}, {"5", "five", "fifth", "v"},   {"6", "six", "sixth", "vi"},
        {"7", "seven", "seventh", "vii"}, {"8", "eight", "eighth", "viii"}, {"9", "nine", "ninth", "ix"},
        {"10", "ten", "tenth", "x"},
    }};
    for (size_t i = 0; i < kNames.size(); ++i) {
        for (std::string_view name : kNames[i]) {
            if (word == name) return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// "... (part one)", "... Part 2", "... pt II" or a title closing on a roman
// numeral ("... I", "... II"): the part of a work a title names; 0 when none.
int part_number(const std::vector<std::string_view>& words) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "part" || words[i] == "pt") {
            if (int number = part_word_number(words[i + 1])) return number;
        }
    }
    if (words.size() >= 3 && words.back().find_first_not_of("ivx") == std::string_view::npos) {
        return part_word_number(words.back());
    }
    return 0;
}

struct Prepared {
    std::string title;               // comparable title
    std::vector<uint32_t> word_ids;  // the title's words as vocabulary ids, sorted
    size_t long_words = 0;           // words that may match up to one edit
    std::string reversed;            // the words back to front, the key of the second sorted order
    AuthorName author;  // the first author's
    int part = 0;       // the part of a work the title names, 0 when none
    std::string volume;
    std::string page;
};

// Every distinct title word once, so that titles compare as sorted lists of numbers.
class Vocabulary {
public:
    uint32_t id_of(std::string_view word) {
        auto [it, added] = ids_.try_emplace(std::string(word), static_cast<uint32_t>(words_.size()));
        if (added) words_.push_back(it->first);
        return it->second;
    }
    std::string_view word(uint32_t id) const { return words_[id]; }

private:
    std::unordered_map<std::string, uint32_t> ids_;
    std::vector<std::string_view> words_;  // keys of `ids_`, which never move
};

Prepared prepare(const PaperFacts& paper, Vocabulary& vocabulary) {
    Prepared prepared;
    prepared.title = comparable_title(paper.title);
    auto words = words_of(prepared.title);
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        if (!prepared.reversed.empty()) prepared.reversed += ' ';
        prepared.reversed += *word;
    }
    for (std::string_view word : words) {
        prepared.word_ids.push_back(vocabulary.id_of(word));
        if (word.size() >= kSpellingWordSize) ++prepared.long_words;
    }
    std::sort(prepared.word_ids.begin(), prepared.word_ids.end());
    prepared.part = part_number(words);
    prepared.author = first_author(paper.authors);
    prepared.volume = leading_number(paper.volume);
    prepared.page = leading_number(paper.pages);
    return prepared;
}

struct TitleAgreement {
    int level = 0;  // 3 the same, 2 nearly the same, 1 one contains the other or largely the same, 0 different
    size_t matched = 0;
    bool spelling = false;  // some words matched only up to one edit
};

int title_level(size_t matched, size_t words_a, size_t words_b) {
    size_t shorter = std::min(words_a, words_b);
    double jaccard = double(matched) / double(words_a + words_b - matched);
    double containment = double(matched) / double(shorter);
    if (jaccard >= 0.8) return 2;
    if ((matched == shorter && shorter >= 4) || (jaccard >= 0.6 && containment >= 0.8)) return 1;
    return 0;
}

// Words in common: the same word first, then words one edit apart.
TitleAgreement compare_titles(const Prepared& a, const Prepared& b, const Vocabulary& vocabulary) {
    TitleAgreement agreement;
    const auto& ids_a = a.word_ids;
    const auto& ids_b = b.word_ids;
    if (ids_a.empty() || ids_b.empty()) return agreement;
    if (a.title == b.title) {
        agreement.level = 3;
        return agreement;
    }
    size_t i = 0, j = 0, long_matched = 0;
    while (i < ids_a.size() && j < ids_b.size()) {
        if (ids_a[i] < ids_b[j]) {
            ++i;
        } else if (ids_b[j] < ids_a[i]) {
            ++j;
        } else {
            ++agreement.matched;
            if (vocabulary.word(ids_a[i]).size() >= kSpellingWordSize) ++long_matched;
            ++i, ++j;
        }
    }
    // Most neighbours share too few words to agree even if every long word left were a spelling variant.
    size_t at_most = agreement.matched + std::min(a.long_words, b.long_words) - long_matched;
    if (title_level(at_most, ids_a.size(), ids_b.size()) == 0) return agreement;

    thread_local std::vector<uint32_t> rest_a, rest_b;
    rest_a.clear();
    rest_b.clear();
    std::set_difference(ids_a.begin(), ids_a.end(), ids_b.begin(), ids_b.end(), std::back_inserter(rest_a));
    std::set_difference(ids_b.begin(), ids_b.end(), ids_a.begin(), ids_a.end(), std::back_inserter(rest_b));
    for (uint32_t word_a : rest_a) {
        for (uint32_t& word_b : rest_b) {
            if (word_b != UINT32_MAX && one_edit_apart(vocabulary.word(word_a), vocabulary.word(word_b))) {
                ++agreement.matched;
                agreement.spelling = true;
                word_b = UINT32_MAX;
                break;
            }
        }
    }
    agreement.level = title_level(agreement.matched, ids_a.size(), ids_b.size());
    return agreement;
}

// +1 when both have the value and it agrees, -1 when both have it and it differs, 0 when one lacks it.
int agreement_of(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return 0;
    return a == b ? 1 : -1;
}

std::string joined(const std::vector<std::string_view>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// The titles as read, `title_a` and `title_b`, are normalised again only for the few pairs with the same comparable title.
std::string title_clause(std::string_view title_a, std::string_view title_b, const TitleAgreement& title,
                         size_t words_a, size_t words_b) {
    switch (title.level) {
        case 3:
            return normalize_title_at(title_a, kStandardLevel) == normalize_title_at(title_b, kStandardLevel)
                       ? "Same title"
                       : "Same title once bracketed notes are set aside";
        case 2:
            if (title.spelling && title.matched == std::max(words_a, words_b)) return "Titles differ only in spelling";
            if (title.matched + 1 == std::max(words_a, words_b)) return "Titles differ by one word";
            return "Titles nearly the same";
        case 1:
            if (title.matched == std::min(words_a, words_b)) return "One title contains the other";
            return "Titles largely the same";
        default: return "Different titles";
    }
}

std::string sentence_of(const Prepared& a, const Prepared& b, const PaperFacts& fa, const PaperFacts& fb,
                        const TitleAgreement& title, int year_gap, int author, int volume, int page) {
    std::string text = title_clause(fa.title, fb.title, title, a.word_ids.size(), b.word_ids.size());
    if (fa.year && fb.year) text += year_gap == 0 ? " and year" : "; years differ by one";
    if (fa.doi.empty() != fb.doi.empty()) text += "; only one has a DOI";
    std::vector<std::string_view> same, different;
    if (author > 0) same.push_back("first author");
    if (author < 0) different.push_back("first authors");
    if (volume > 0) same.push_back("volume");
    if (page > 0) same.push_back("pages");
    if (page < 0) different.push_back("pages");
    if (!same.empty()) text += "; same " + joined(same);
    if (!different.empty()) text += "; different " + joined(different);
    return text;
}

// The pair's score, or nothing when it is not worth a reader's look.
std::optional<PossibleDuplicate> judge(uint32_t first, uint32_t second, const std::vector<PaperFacts>& papers,
                                       const std::vector<Prepared>& prepared, const Vocabulary& vocabulary) {
    const PaperFacts& fa = papers[first];
    const PaperFacts& fb = papers[second];
    // Different DOIs name different works, unless one merely extends the other.
    if (!fa.doi.empty() && !fb.doi.empty() && !fa.doi.starts_with(fb.doi) && !fb.doi.starts_with(fa.doi)) {
        return std::nullopt;
    }
    // Years read from older projects may be any 32-bit value: their gap is taken in 64 bits.
    const int64_t years_apart = fa.year && fb.year ? std::abs(int64_t{*fa.year} - int64_t{*fb.year}) : 0;
    if (years_apart > 1) return std::nullopt;
    const int year_gap = static_cast<int>(years_apart);
    const Prepared& a = prepared[first];
    const Prepared& b = prepared[second];
    int author = a.author.surname.empty() || b.author.surname.empty() ? 0
                 : same_person(a.author, b.author)                      ? 1
                                                                        : -1;
    int volume = agreement_of(a.volume, b.volume);
    int page = agreement_of(a.page, b.page);
    TitleAgreement title = compare_titles(a, b, vocabulary);
    // Different titles count only when the first author, year, volume and pages all agree (a translation).
    bool same_place = author > 0 && volume > 0 && page > 0 && year_gap == 0;
    if (title.level == 0 && !same_place) return std::nullopt;
    int32_t score = title.level + 3 * page + author + volume - 2 * year_gap;
    if (score < 0) return std::nullopt;
    std::string reasons = sentence_of(a, b, fa, fb, title, year_gap, author, volume, page);
    // Two parts of one work share almost everything but are two works.
    if (a.part != 0 && b.part != 0 && a.part != b.part) {
        score = std::min(score, kLikelyDuplicateScore - 1);
        reasons += "; titles name different parts";
    }
    return PossibleDuplicate{first, second, score, std::move(reasons)};
}

// Adds each paper's pairs with its next neighbours in the order that `less` gives.
template <class Less>
void add_neighbours(std::vector<uint64_t>& pairs, size_t count, Less less) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count && j <= i + kNeighbours; ++j) {
            uint64_t low = std::min(order[i], order[j]);
            uint64_t high = std::max(order[i], order[j]);
            pairs.push_back(low << 32 | high);
        }
    }
}

}  // namespace

std::string comparable_title(std::string_view title) {
    return normalize_title_at(without_annotations(title), kStandardLevel);
}

std::vector<PossibleDuplicate> find_possible_duplicates(const std::vector<PaperFacts>& papers) {
    Vocabulary vocabulary;
    std::vector<Prepared> prepared;
    prepared.reserve(papers.size());
    for (const PaperFacts& paper : papers) prepared.push_back(prepare(paper, vocabulary));

    const size_t count = papers.size();
    std::vector<uint64_t> pairs;
    pairs.reserve(count * kNeighbours * 3);
    std::vector<int32_t> years(count);
    for (size_t i = 0; i < count; ++i) years[i] = papers[i].year.value_or(0);
    add_neighbours(pairs, count, [&](uint32_t x, uint32_t y) {
        return std::tie(prepared[x].title, years[x]) < std::tie(prepared[y].title, years[y]);
    });
    add_neighbours(pairs, count, [&](uint32_t x, uint32_t y) {
        return std::tie(prepared[x].reversed, years[x]) < std::tie(prepared[y].reversed, years[y]);
    });
    add_neighbours(pairs, count, [&](uint32_t x, uint32_t y) {
        return std::tie(prepared[x].author.surname, years[x], prepared[x].title) <
               std::tie(prepared[y].author.surname, years[y], prepared[y].title);
    });
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::vector<PossibleDuplicate> found;
    for (uint64_t pair : pairs) {
        auto first = static_cast<uint32_t>(pair >> 32);
        auto second = static_cast<uint32_t>(pair & 0xffffffffu);
        if (auto candidate = judge(first, second, papers, prepared, vocabulary)) found.push_back(std::move(*candidate));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const PossibleDuplicate& x, const PossibleDuplicate& y) { return x.score > y.score; });
    return found;
}
