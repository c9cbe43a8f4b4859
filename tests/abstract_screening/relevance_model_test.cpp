/*
 * Checks the text features and the relevance model built on them, using handfuls of made-up
 * papers. Each test turns its papers into a feature matrix, and the model tests then set labels,
 * where 1 is an include, -1 an exclude and 0 takes a label back. Expected values come from the
 * matrix itself or from a second model, not from stored numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "commands/abstract_screening/relevance_model.h"
#include "commands/abstract_screening/text_features.h"

namespace {

// Sums the squared weights of one row; the offsets skip terms at its start or end, which lets a
// test measure a single group within the row.
double squared_length(const FeatureMatrix& features, uint32_t row, uint32_t begin_offset = 0,
                      uint32_t end_offset = 0) {
    double squares = 0;
    for (uint32_t i = features.row_start[row] + begin_offset; i < features.row_start[row + 1] - end_offset; ++i) {
        squares += static_cast<double>(features.weight[i]) * features.weight[i];
    }
    return squares;
}

}  // namespace

TEST(RelevanceFeatures, TextAndKeywordsWeighAsTwoEqualGroups) {
    // Terms need a second paper to count, so every paper has a twin.
    std::vector<PaperText> papers = {
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children", ""},
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children", ""},
        {"", "", "Child; Methylphenidate"},
        {"", "", "Child; Methylphenidate"},
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children",
         "Double-Blind Method"},
        {"Placebo", "", "Double-Blind Method"},
    };
    FeatureMatrix features = build_text_features(papers);
    for (uint32_t row = 0; row < papers.size(); ++row) EXPECT_NEAR(squared_length(features, row), 1.0, 1e-5) << row;

    // Row 4's keyword group is its last two terms ("double-blind method" whole,
    // and "double" with "blind" and "method" as keyword words: all shared with row 5).
    const uint32_t text_terms = features.row_start[5] - features.row_start[4] - 4;
    // Skipping the text terms leaves the last four weights of row 4. The whole row sums to 1, so
    // 0.5 here means that the other half belongs to the text.
    EXPECT_NEAR(squared_length(features, 4, text_terms, 0), 0.5, 1e-5);
}

TEST(RelevanceModel, TakingBackAnIncludeTakesAwayItsPull) {
    std::vector<PaperText> papers = {
        {"Stimulant trial in hyperactive children", "", ""},        // 0: taught include, later taken back
        {"Stimulant trial in hyperactive children again", "", ""},  // 1: its near copy
        {"Hip fracture surgery outcomes", "", ""},                  // 2: taught exclude
        {"Hip fracture surgery outcomes review", "", ""},           // 3
        {"Antihistamine dosing for allergic rhinitis in children", "", ""},  // 4: stays; shares "children" with 1
        {"Antihistamine dosing for allergic rhinitis update", "", ""},       // 5: its near copy
    };
    FeatureMatrix features = build_text_features(papers);
    RelevanceModel model(features);
    model.set_label(0, 1);
    model.set_label(2, -1);
    model.set_label(4, 1);
    model.train();
    // Paper 1 resembles the include and paper 3 the exclude, so the order shows that both labels
    // had their effect.
    EXPECT_GT(model.score(1), model.score(3));

    // Only paper 4 remains an include, so its near copy, paper 5, should now outrank paper 1.
    model.set_label(0, 0);
    model.train();
    EXPECT_GT(model.score(5), model.score(1));
    EXPECT_EQ(model.include_count(), 1u);

    // This model never saw the label on paper 0, so it shows what the other two labels give on
    // their own. Paper 1 may still score above zero through "children", which is why the scores
    // are compared with each other and not with a constant.
    RelevanceModel fresh(features);
    fresh.set_label(2, -1);
    fresh.set_label(4, 1);
    fresh.train();
    EXPECT_NEAR(model.score(1), fresh.score(1), 0.05);
}

TEST(RelevanceModel, NearestIncludeIsTheMostSimilarTaughtInclude) {
    std::vector<PaperText> papers = {
        {"Stimulant trial in hyperactive children", "", "Child; Methylphenidate"},
        {"Stimulant dosing in hyperactive adults", "", "Adult; Methylphenidate"},
        {"Antihistamine trial in allergic children", "", "Child; Loratadine"},
        {"Antihistamine dosing in allergic adults", "", "Adult; Loratadine"},
        {"Hip fracture surgery in adults", "", "Adult; Hip Fractures"},
        {"Hip fracture surgery outcomes", "", "Aged; Hip Fractures"},
    };
    FeatureMatrix features = build_text_features(papers);
    // A plain dot product over shared columns, which equals the cosine because rows have unit
    // length. Comparing every pair of terms makes it independent of their order within a row.
    auto cosine = [&](uint32_t a, uint32_t b) {
        double sum = 0;
        for (uint32_t i = features.row_start[a]; i < features.row_start[a + 1]; ++i) {
            for (uint32_t j = features.row_start[b]; j < features.row_start[b + 1]; ++j) {
                if (features.column[i] == features.column[j]) sum += double(features.weight[i]) * features.weight[j];
            }
        }
        return sum;
    };
    RelevanceModel model(features);
    std::vector<uint32_t> includes;
    auto expect_nearest = [&](const char* step) {
        for (uint32_t row = 0; row < papers.size(); ++row) {
            // With no similar include the expected value stays 0. An include is compared with
            // itself too, so its own expected similarity is about 1.
            double nearest = 0;
            for (uint32_t include : includes) nearest = std::max(nearest, cosine(row, include));
            EXPECT_NEAR(model.nearest_include_similarity(row), nearest, 1e-5) << step << ", paper " << row;
        }
    };
    // Each include taught after another must not carry the earlier one's sums.
    for (uint32_t include : {0u, 3u, 1u}) {
        model.set_label(include, 1);
        includes.push_back(include);
        expect_nearest("taught");
    }
    // Papers that were nearest to 3 must fall back to the better of 0 and 1, which a running
    // maximum alone could not do.
    model.set_label(3, 0);
    includes = {0, 1};
    expect_nearest("taken back");
}

