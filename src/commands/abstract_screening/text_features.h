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

// Words of two letters or more, lower-cased, English function words left out,
// and each pair of neighbouring words; every keyword as a whole term as well as
// its words. Terms found in a single paper are dropped (they teach nothing
// about the others). Weights are (1 + log tf) * idf, each row scaled to length 1.
FeatureMatrix build_text_features(const std::vector<PaperText>& papers);

// The lower-cased words of a text in order, function words included.
std::vector<std::string> split_words(std::string_view text);
