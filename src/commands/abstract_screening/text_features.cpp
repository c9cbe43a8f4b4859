/*
 * Turns papers into sparse rows of term weights and splits text into lower-cased words. Terms are
 * counted for all papers first, because the number of papers holding a term decides both whether
 * it gets a column and its idf; a second pass then writes the rows in the order of the papers.
 * Title and abstract terms stay apart from keyword terms throughout, so that each group can be
 * scaled on its own before the two form one row.
 */
#include "commands/abstract_screening/text_features.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/digest.h"
#include "core/text.h"

namespace {

// Common English function words: they occur in nearly every abstract and say
// nothing about what a paper studies.
constexpr std::string_view kFunctionWords[] = {
    "a", "about", "above", "after", "again", "against", "all", "also", "am", "an", "and", "any", "are", "as",
    "at", "be", "because", "been", "before", "being", "below", "between", "both", "but", "by", "can",
    "could", "did", "do", "does", "doing", "down", "during", "each", "either", "et", "etc", "few", "for",
    "from", "further", "had", "has", "have", "having", "he", "her", "here", "hers", "herself", "him",
    "himself", "his", "how", "however", "i", "if", "in", "into", "is", "it", "its", "itself", "may",
    "me", "might", "more", "most", "must", "my", "myself", "neither", "no", "nor", "not", "of", "off",
    "on", "once", "only", "or", "other", "otherwise", "our", "ours", "ourselves", "out", "over", "own",
    "same", "shall", "she", "should", "so", "some", "such", "than", "that", "the", "their", "theirs",
    "them", "themselves", "then", "there", "therefore", "these", "they", "this", "those", "through",
    "thus", "to", "too", "under", "until", "up", "upon", "us", "very", "was", "we", "were", "what",
    "when", "where", "whether", "which", "while", "who", "whom", "whose", "why", "will", "with",
    "within", "without", "would", "yet", "you", "your", "yours", "yourself", "yourselves",
};

// Expects a lower-cased word, as split_words yields. The set is built once, on the first call, and
// its views point at string literals that outlive it.
bool is_function_word(std::string_view word) {
    static const std::unordered_set<std::string_view> words(std::begin(kFunctionWords), std::end(kFunctionWords));
    return words.contains(word);
}

// Terms are kept as 64-bit hashes: collisions among the few hundred thousand
// terms of a dataset are vanishingly rare and cost nothing but a shared weight.
uint64_t hash_term(std::string_view text, uint64_t kind) {
    // The kind changes the starting value, so one word gives different terms in the text and
    // inside a keyword, each with its own column and idf.
    return fnv1a(text, 1469598103934665603ULL ^ (kind * 0x9E3779B97F4A7C15ULL));
}

enum TermKind : uint64_t { word_term = 1, keyword_term = 2, keyword_word_term = 3 };

void add_words(std::string_view text, uint64_t kind, std::vector<uint64_t>& terms) {
    for (const std::string& word : split_words(text)) {
        if (word.size() >= 2 && !is_function_word(word)) terms.push_back(hash_term(word, kind));
    }
}

void add_keyword_terms(std::string_view keywords, std::vector<uint64_t>& terms) {
    size_t start = 0;
    // The last keyword needs no semicolon: end then falls on the size, and end + 1 stops the loop.
    while (start <= keywords.size()) {
        size_t end = keywords.find(';', start);
        if (end == std::string_view::npos) end = keywords.size();
        std::string_view keyword = trim(keywords.substr(start, end - start));
        if (!keyword.empty()) {
            // "Supply chain; trust" gives the whole terms "supply chain" and "trust" and the words
            // "supply", "chain" and "trust".
            terms.push_back(hash_term(unicode_lower(keyword), keyword_term));
            add_words(keyword, keyword_word_term, terms);
        }
        start = end + 1;
    }
}

// A paper's terms in two groups: the words of its title and abstract, and its
// keywords. The title's words count twice: a title names what a paper is about.
struct PaperTerms {
    std::vector<uint64_t> text;
    std::vector<uint64_t> keywords;
};

PaperTerms paper_terms(const PaperText& paper) {
    PaperTerms terms;
    add_words(paper.title, word_term, terms.text);
    add_words(paper.title, word_term, terms.text);
    // A word found once in the title and once in the abstract reaches a count of 3, which
    // append_weights damps to 1 + ln 3, about 2.1.
    add_words(paper.abstract, word_term, terms.text);
    add_keyword_terms(paper.keywords, terms.keywords);
    return terms;
}

using TermCounts = std::vector<std::pair<uint64_t, uint32_t>>;

// Counts of each distinct term, sorted by term.
TermCounts count_terms(std::vector<uint64_t> terms) {
    std::sort(terms.begin(), terms.end());
    TermCounts counts;
    for (uint64_t term : terms) {
        if (!counts.empty() && counts.back().first == term) {
            ++counts.back().second;
        } else {
            counts.emplace_back(term, 1);
        }
    }
    return counts;
}

// Appends the (1 + log tf) * idf weights of the counted terms that have a
// column, and answers their length.
double append_weights(const TermCounts& counts, const std::unordered_map<uint64_t, uint32_t>& column_of,
                      const std::vector<float>& idf, FeatureMatrix& matrix) {
    double squares = 0;
    for (const auto& [term, count] : counts) {
        auto found = column_of.find(term);
        // Terms held by one paper have no column. If that is true of the whole group, nothing is
        // appended and the length is 0.
        if (found == column_of.end()) continue;
        float weight = (1.0f + std::log(static_cast<float>(count))) * idf[found->second];
        matrix.column.push_back(found->second);
        matrix.weight.push_back(weight);
        squares += static_cast<double>(weight) * weight;
    }
    return std::sqrt(squares);
}

void scale_weights(FeatureMatrix& matrix, size_t begin, size_t end, double scale) {
    for (size_t i = begin; i < end; ++i) matrix.weight[i] = static_cast<float>(matrix.weight[i] * scale);
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool ascii_only = true;
    auto finish_word = [&] {
        if (word.empty()) return;
        words.push_back(ascii_only ? word : unicode_lower(word));
        word.clear();
        ascii_only = true;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            ++pos;
            if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
                word.push_back(static_cast<char>(byte));
            } else if (byte >= 'A' && byte <= 'Z') {
                word.push_back(static_cast<char>(byte - 'A' + 'a'));
            } else {
                // Any other ASCII byte ends a word, so "Meta-analysis" gives "meta" and
                // "analysis".
                finish_word();
            }
            continue;
        }
        size_t start = pos;
        // next_code_point moves pos past the character, so the bytes from start to pos are its
        // encoding and can be copied as they stand.
        char32_t c = next_code_point(text, pos);
        if (is_unicode_alphanumeric(c)) {
            word.append(text.substr(start, pos - start));
            ascii_only = false;
        } else {
            finish_word();
        }
    }
    finish_word();
    return words;
}

FeatureMatrix build_text_features(const std::vector<PaperText>& papers) {
    std::vector<TermCounts> text_counts, keyword_counts;
    text_counts.reserve(papers.size());
    keyword_counts.reserve(papers.size());
    std::unordered_map<uint64_t, uint32_t> document_frequency;
    for (const PaperText& paper : papers) {
        PaperTerms terms = paper_terms(paper);
        text_counts.push_back(count_terms(std::move(terms.text)));
        keyword_counts.push_back(count_terms(std::move(terms.keywords)));
        // count_terms lists a term once per paper and the kinds keep the two groups' terms apart,
        // so the frequency counts papers, not occurrences.
        for (const auto& [term, count] : text_counts.back()) ++document_frequency[term];
        for (const auto& [term, count] : keyword_counts.back()) ++document_frequency[term];
    }

    // Columns for the terms shared by two papers or more, with their idf.
    std::unordered_map<uint64_t, uint32_t> column_of;
    std::vector<float> idf;
    const double n = static_cast<double>(papers.size());
    for (const auto& [term, frequency] : document_frequency) {
        if (frequency < 2) continue;
        // The size before the push is the new column's number, so idf[c] belongs to column c.
        // Numbers follow the map's iteration order, so the columns within a row need not ascend.
        column_of.emplace(term, static_cast<uint32_t>(idf.size()));
        // With 99 papers, a term in 9 of them gets ln(100 / 10) + 1, about 3.3, and a term in all
        // of them gets 1, so no idf falls to zero.
        idf.push_back(static_cast<float>(std::log((1.0 + n) / (1.0 + frequency)) + 1.0));
    }

    FeatureMatrix matrix;
    matrix.column_count = static_cast<uint32_t>(idf.size());
    matrix.row_start.reserve(papers.size() + 1);
    // The leading 0 lets each row end where the next begins. A paper with no kept term gets two
    // equal starts and so keeps its place.
    matrix.row_start.push_back(0);
    for (size_t paper = 0; paper < papers.size(); ++paper) {
        size_t text_begin = matrix.column.size();
        double text_length = append_weights(text_counts[paper], column_of, idf, matrix);
        size_t keywords_begin = matrix.column.size();
        double keywords_length = append_weights(keyword_counts[paper], column_of, idf, matrix);
        // Each group weighs as much as the other: a long abstract does not
        // drown the keywords, and a paper with only one group keeps length 1.
        double group_length = text_length > 0 && keywords_length > 0 ? std::sqrt(0.5) : 1.0;
        // Two groups of length sqrt(0.5) make a row of length 1, as the squares are 0.5 + 0.5. Raw
        // lengths of 8 and 2 give factors of about 0.088 and 0.354. A group of length 0 has no
        // entries, and its factor of 0 only avoids the division.
        scale_weights(matrix, text_begin, keywords_begin, text_length > 0 ? group_length / text_length : 0.0);
        scale_weights(matrix, keywords_begin, matrix.weight.size(),
                      keywords_length > 0 ? group_length / keywords_length : 0.0);
        matrix.row_start.push_back(static_cast<uint32_t>(matrix.column.size()));
    }
    return matrix;
}
