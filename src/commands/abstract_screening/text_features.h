#pragma once
// The words a relevance model learns from: each paper's title, abstract and
// keywords turned into a sparse, length-normalised TF-IDF row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PaperText {
    std::string title;
    std::string abstract;
    std::string keywords;  // terms separated by ";"
};

// Rows of non-zero weights, one row per paper, in compressed sparse row form.
struct FeatureMatrix {
    std::vector<uint32_t> row_start;  // row r holds entries [row_start[r], row_start[r + 1])
    std::vector<uint32_t> column;
    std::vector<float> weight;
    uint32_t column_count = 0;

    size_t row_count() const { return row_start.empty() ? 0 : row_start.size() - 1; }
};

// Two groups of terms. The text: words of two letters or more from the title
// (counted twice) and the abstract, lower-cased, English function words left
// out. The keywords: every keyword as a whole term, and its words (apart from
// the text's words). Terms found in a single paper are dropped (they teach
// nothing about the others). Weights are (1 + log tf) * idf; each group is
// scaled to the same length and the row to length 1.
FeatureMatrix build_text_features(const std::vector<PaperText>& papers);

// The lower-cased words of a text in order, function words included.
std::vector<std::string> split_words(std::string_view text);
